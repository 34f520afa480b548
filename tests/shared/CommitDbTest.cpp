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
    struct Case {
        const char* what;
        std::optional<CuttingRelay::Cut> cut;
        bool committed;
        std::optional<bool> held; // whether the row is on the server afterwards, where it is certain
    };
    const QList<Case> cases = {
        {"nothing cut", std::nullopt, true, true},
        {"cut right after the answer to the INSERT", CuttingRelay::Cut::AfterAnswer, false, false},
        {"cut after the COMMIT was sent", CuttingRelay::Cut::AfterCommitSent, false, std::nullopt},
        {"the COMMIT run and its answer lost", CuttingRelay::Cut::AnswerLost, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CuttingRelay relay(GetParam());
        ASSERT_NE(relay.port(), 0);
        if (c.cut)
            relay.arm(*c.cut, "INSERT INTO tblrawstores", 1);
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
            EXPECT_EQ(save.commit(&error), c.committed) << error.toStdString();
        }
        EXPECT_EQ(relay.cuts(), c.cut ? 1 : 0);
        Database::closeConnection(Relayed);
        if (c.held)
            EXPECT_EQ(held(), *c.held);
        Recordset(DbConnection).execute(tokenSql("DELETE FROM tblrawstores WHERE %1 = ?"), {m_token});
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, CommitDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
