#include "shared/RunLock.h"

#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class RunLockDb : public testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        TestDatabase::useFixtureRegistry(m_reg, GetParam());
        loadDatabaseSettings();
        m_connection = ConnectionString::forProduct(DBType, DBIP, SQLUser, SQLPass);
    }

    TempRegistry m_reg;
    QString m_connection;
};

// The lock is the server's: a second holder on another connection is refused
// at once, another program's lock is not in the way, and a released or
// dropped lock can be taken again.
TEST_P(RunLockDb, OneHolderAtATimeUntilReleased)
{
    const QString name = QStringLiteral("Orvane Test H13");
    RunLock first;
    ASSERT_EQ(first.take(name, m_connection), RunLock::Result::Taken) << first.error().toStdString();

    RunLock second;
    EXPECT_EQ(second.take(name, m_connection), RunLock::Result::Busy);
    EXPECT_TRUE(second.error().contains("in progress")) << second.error().toStdString();
    EXPECT_FALSE(second.held());

    RunLock other;
    EXPECT_EQ(other.take(name + " other", m_connection), RunLock::Result::Taken) << other.error().toStdString();

    first.release();
    EXPECT_EQ(second.take(name, m_connection), RunLock::Result::Taken) << second.error().toStdString();
    {
        RunLock third;
        EXPECT_EQ(third.take(name, m_connection), RunLock::Result::Busy);
    }
    second.release();
    {
        RunLock fourth;
        EXPECT_EQ(fourth.take(name, m_connection), RunLock::Result::Taken);
    }
    // A holder that went away (fourth) left it free.
    EXPECT_EQ(first.take(name, m_connection), RunLock::Result::Taken);
}

// A lock taken beside an open connection is the same server lock as one
// taken from the connection string, and a connection that is not open has
// no lock beside it.
TEST_P(RunLockDb, ALockBesideAnOpenConnectionIsTheSameLock)
{
    const QString name = QStringLiteral("Orvane Test H49");
    const QString source = QStringLiteral("RunLockSource");
    QString error;
    ASSERT_TRUE(Database::openConnection(m_connection, source, &error)) << error.toStdString();
    {
        RunLock beside;
        ASSERT_EQ(beside.takeBeside(name, source), RunLock::Result::Taken) << beside.error().toStdString();
        RunLock second;
        EXPECT_EQ(second.take(name, m_connection), RunLock::Result::Busy);
        RunLock third;
        EXPECT_EQ(third.takeBeside(name, source), RunLock::Result::Busy);
    }
    RunLock after;
    EXPECT_EQ(after.take(name, m_connection), RunLock::Result::Taken) << after.error().toStdString();
    Database::closeConnection(source);
    RunLock nowhere;
    EXPECT_EQ(nowhere.takeBeside(name + " other", source), RunLock::Result::Failed);
}

// A held lock tells whether another session holds a lock, for names whose
// keys differ in either half on PostgreSQL, without taking it: a third
// holder still gets it, and its own lock counts as held.
TEST_P(RunLockDb, AHolderSeesWhetherAnotherLockIsHeldWithoutTakingIt)
{
    RunLock asker;
    ASSERT_EQ(asker.take("Orvane Test H55 asker", m_connection), RunLock::Result::Taken) << asker.error().toStdString();
    for (const QString& name : {QStringLiteral("Orvane Archive"), QStringLiteral("Orvane Restore"),
                                QStringLiteral("Orvane Test H55 it's")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(asker.othersHold(name), std::optional<bool>(false)) << asker.error().toStdString();
        {
            RunLock holder;
            ASSERT_EQ(holder.take(name, m_connection), RunLock::Result::Taken) << holder.error().toStdString();
            EXPECT_EQ(asker.othersHold(name), std::optional<bool>(true)) << asker.error().toStdString();
            EXPECT_EQ(asker.othersHold(name + " other"), std::optional<bool>(false));
        }
        EXPECT_EQ(asker.othersHold(name), std::optional<bool>(false));
        RunLock third;
        EXPECT_EQ(third.take(name, m_connection), RunLock::Result::Taken) << third.error().toStdString();
    }
    EXPECT_EQ(asker.othersHold("Orvane Test H55 asker"), std::optional<bool>(true));
    asker.release();
    EXPECT_FALSE(asker.othersHold("Orvane Archive"));
}

TEST_P(RunLockDb, ALockThatCannotBeAskedForFailsWithItsReason)
{
    struct Row {
        const char* what;
        QString connection;
        const char* inError;
    };
    const Row rows[] = {
        {"no database", QString(), "no database"},
        {"login", ConnectionString::forProduct(DBType, DBIP, SQLUser, "not-the-password-h13"), "connect"},
    };
    for (const Row& row : rows) {
        RunLock lock;
        EXPECT_EQ(lock.take("Orvane Test H13", row.connection), RunLock::Result::Failed) << row.what;
        EXPECT_TRUE(lock.error().contains(row.inError)) << lock.error().toStdString();
        EXPECT_FALSE(lock.error().contains("not-the-password-h13"));
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, RunLockDb, testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
