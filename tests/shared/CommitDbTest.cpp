#include "shared/Commit.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/Transaction.h"
#include "support/CuttingRelay.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QSqlDatabase>
#include <QUuid>
#include <gtest/gtest.h>

#include <optional>

namespace {

const QString Relayed = QStringLiteral("CommitThroughRelay");

// A transaction (as the loaders' batches, the archive and the saves keep
// theirs) that writes one row, on a connection through a relay that may cut
// it at a point of the row's INSERT: a commit counts as done only when the
// server holds the row.
class CommitDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
    }

    void TearDown() override
    {
        Database::closeConnection(Relayed);
        if (!m_token.isEmpty())
            Recordset(DbConnection).execute(tokenSql("DELETE FROM tblrawstores WHERE %1 = ?"), {m_token});
        CloseDatabase();
    }

    QString tokenSql(const char* sql) const
    {
        return QString::fromLatin1(sql).arg(Database::columnName(DbConnection, "Token"));
    }

    bool held() const
    {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open(tokenSql("SELECT COUNT(*) AS n FROM tblrawstores WHERE %1 = ?"), {m_token}));
        return rs.field("n").toInt() > 0;
    }

    TempRegistry m_reg;
    QString m_token;
};

TEST_P(CommitDb, ACommitIsDoneOnlyWhenTheServerHoldsTheTransaction)
{
    using Outcome = Database::CommitOutcome;
    struct Case {
        const char* what;
        std::optional<CuttingRelay::Cut> cut;
        const char* statement; // where the cut is made
        Outcome outcome;
        std::optional<bool> held; // whether the row is on the server afterwards, where it is certain
    };
    const QList<Case> cases = {
        {"nothing cut", std::nullopt, "", Outcome::Committed, true},
        // The program cannot tell a connection lost before the COMMIT from one lost after it.
        {"cut right after the answer to the INSERT", CuttingRelay::Cut::AfterAnswer, "INSERT INTO tblrawstores",
         Outcome::Unknown, false},
        {"cut after the COMMIT was sent", CuttingRelay::Cut::AfterCommitSent, "INSERT INTO tblrawstores",
         Outcome::Unknown, std::nullopt},
        {"the COMMIT run and its answer lost", CuttingRelay::Cut::AnswerLost, "COMMIT", Outcome::Unknown, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CuttingRelay relay(GetParam());
        ASSERT_NE(relay.port(), 0);
        if (c.cut)
            relay.arm(*c.cut, c.statement, 1);
        const QString connection = ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER",
                                                                TestDatabase::fixtureValue("DefaultSQLPass"))
            + ";PORT=" + QString::number(relay.port());
        QString error;
        ASSERT_TRUE(Database::openConnection(connection, Relayed, &error)) << error.toStdString();
        m_token = QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            Transaction save(Relayed);
            ASSERT_TRUE(save.begin(&error)) << error.toStdString();
            Recordset insert(Relayed);
            ASSERT_TRUE(insert.execute(tokenSql("INSERT INTO tblrawstores (%1) VALUES (?)"), {m_token}))
                << insert.lastError().toStdString();
            EXPECT_EQ(save.commit(&error), c.outcome) << error.toStdString();
        }
        EXPECT_EQ(relay.cuts(), c.cut ? 1 : 0);
        Database::closeConnection(Relayed);
        if (c.held)
            EXPECT_EQ(held(), *c.held);
        Recordset(DbConnection).execute(tokenSql("DELETE FROM tblrawstores WHERE %1 = ?"), {m_token});
    }
}

// Makes the server refuse the next COMMIT of a transaction on the connection
// that wrote a row, while the connection stays open: on PostgreSQL a
// deferred unique check, broken by two equal rows, fails at the COMMIT; on
// MariaDB, whose checks all run at each statement, the server is made read
// only, which refuses the COMMIT of a transaction that changed rows from a
// login without the right to write then (and is made writable again when
// the object goes).
class RefusedCommit {
public:
    explicit RefusedCommit(QString dbType)
        : m_dbType(std::move(dbType)) { }
    ~RefusedCommit()
    {
        QString error;
        if (m_readOnly)
            EXPECT_TRUE(TestDatabase::adminExecute(m_dbType, {"SET GLOBAL read_only = 0"}, &error))
                << error.toStdString();
    }
    RefusedCommit(const RefusedCommit&) = delete;
    RefusedCommit& operator=(const RefusedCommit&) = delete;

    // Within the transaction on connection, before its COMMIT.
    bool arm(const QString& connection, QString* error)
    {
        if (m_dbType == "1") {
            m_readOnly = true;
            return TestDatabase::adminExecute(m_dbType, {"SET GLOBAL read_only = 1"}, error);
        }
        Recordset statement(connection);
        for (const char* sql : {"CREATE TEMP TABLE refused_commit (a int UNIQUE DEFERRABLE INITIALLY DEFERRED) "
                                "ON COMMIT DROP",
                                "INSERT INTO refused_commit VALUES (1), (1)"}) {
            if (!statement.execute(sql)) {
                *error = statement.lastError();
                return false;
            }
        }
        return true;
    }

private:
    QString m_dbType;
    bool m_readOnly = false;
};

TEST_P(CommitDb, ACommitTheServerRefusesOnALiveConnectionIsNotCommitted)
{
    QString error;
    ASSERT_TRUE(Database::openConnection(
        ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER", TestDatabase::fixtureValue("DefaultSQLPass"))
            + ";PORT=" + QString::number(TestDatabase::port(GetParam())),
        Relayed, &error))
        << error.toStdString();
    m_token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        RefusedCommit refusal(GetParam());
        Transaction save(Relayed);
        ASSERT_TRUE(save.begin(&error)) << error.toStdString();
        Recordset insert(Relayed);
        ASSERT_TRUE(insert.execute(tokenSql("INSERT INTO tblrawstores (%1) VALUES (?)"), {m_token}))
            << insert.lastError().toStdString();
        ASSERT_TRUE(refusal.arm(Relayed, &error)) << error.toStdString();
        EXPECT_EQ(save.commit(&error), Database::CommitOutcome::NotCommitted) << error.toStdString();
        // What the windows show after "not saved".
        EXPECT_TRUE(error.startsWith("The changes could not be committed: The database refused the commit"))
            << error.toStdString();
    }
    EXPECT_TRUE(Database::answers(Relayed));
    Database::closeConnection(Relayed);
    EXPECT_FALSE(held());
}

INSTANTIATE_TEST_SUITE_P(Servers, CommitDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
