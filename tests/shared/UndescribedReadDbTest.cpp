#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"
#include "support/CuttingRelay.h"
#include "support/OpeningStatements.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

// A read whose result the driver cannot describe or fetch whole fails: after
// the first read of a table's columns on a connection, psqlODBC asks the
// server to describe them in statements of its own; held or cut there, the
// driver still reports the read as done, with nameless columns. Such a read
// is never a read of nothing.
namespace {

const QString Read = QStringLiteral("SELECT * FROM tblsite");
const QString Connection = QStringLiteral("UndescribedRead");

class UndescribedReadDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        m_relay.emplace(protocol(), quint16(TestDatabase::port(GetParam())));
        ASSERT_NE(m_relay->port(), 0);
        m_connection = ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER",
                                                    TestDatabase::fixtureValue("DefaultSQLPass"))
            + ";PORT=" + QString::number(m_relay->port());
    }

    void TearDown() override { Database::closeConnection(Connection); }

    CuttingRelay::Protocol protocol() const
    {
        return GetParam() == "3" ? CuttingRelay::Protocol::PostgreSql : CuttingRelay::Protocol::MariaDb;
    }

    // A connection through the relay whose calls have a limit of 2 seconds.
    bool open()
    {
        QString error;
        const bool opened = Database::openConnection(m_connection, {2, 2}, Connection, &error);
        EXPECT_TRUE(opened) << error.toStdString();
        return opened;
    }

    std::optional<CuttingRelay> m_relay;
    QString m_connection;
};

// Each statement the driver sends after the read, held and then cut: the
// read fails, the held one with the limit's sentence.
TEST_P(UndescribedReadDb, AReadWhoseColumnsAreNotDescribedFails)
{
    const QList<QByteArray> driverOwn = OpeningStatements::describingStatements(*m_relay, Read, m_connection);
    const QString limitSentence = QStringLiteral("The database server 127.0.0.1 did not answer the read within 2 seconds.");
    for (const QByteArray& statement : driverOwn) {
        for (const CuttingRelay::Cut cut : {CuttingRelay::Cut::AnswerHeld, CuttingRelay::Cut::BeforeStatement}) {
            SCOPED_TRACE(statement.toStdString() + (cut == CuttingRelay::Cut::AnswerHeld ? " (held)" : " (cut)"));
            m_relay->arm(cut, statement.toUpper(), 1);
            ASSERT_TRUE(open());
            Recordset sites(Connection);
            EXPECT_FALSE(sites.open(Read)) << "the read counted as one of " << sites.recordCount() << " rows";
            EXPECT_EQ(m_relay->cuts(), 1);
            EXPECT_FALSE(sites.lastError().isEmpty());
            if (cut == CuttingRelay::Cut::AnswerHeld)
                EXPECT_EQ(sites.lastError(), limitSentence);
            EXPECT_EQ(sites.recordCount(), 0);
            Database::closeConnection(Connection);

            // The same through a statement's own rows.
            m_relay->arm(cut, statement.toUpper(), 1);
            ASSERT_TRUE(open());
            PreparedStatement read(Connection);
            ASSERT_TRUE(read.run(Read)) << read.lastError().toStdString();
            while (read.query().next()) { }
            EXPECT_TRUE(read.readFailed());
            EXPECT_FALSE(read.lastError().isEmpty());
            Database::closeConnection(Connection);
        }
    }
    // Once nothing is held or cut, the same read succeeds.
    ASSERT_TRUE(open());
    Recordset sites(Connection);
    EXPECT_TRUE(sites.open(Read)) << sites.lastError().toStdString();
    EXPECT_TRUE(sites.hasField("SwitchIP"));
}

// A read that must return a row (a count) fails when it returns none; one
// that may return none does not.
TEST_P(UndescribedReadDb, ACountWithoutItsRowFails)
{
    ASSERT_TRUE(open());
    const QString none = QStringLiteral("SELECT COUNT(*) AS n FROM tblsite WHERE ID < 0 GROUP BY ID");
    Recordset count(Connection);
    EXPECT_FALSE(count.openRow(none));
    EXPECT_EQ(count.lastError(), PreparedStatement::noRowText());
    EXPECT_TRUE(count.open(none));
    EXPECT_TRUE(count.eof());
    EXPECT_TRUE(count.openRow(QStringLiteral("SELECT COUNT(*) AS n FROM tblsite WHERE ID < 0")));
    EXPECT_EQ(count.field("n"), "0");

    PreparedStatement statement(Connection);
    ASSERT_TRUE(statement.run(none));
    EXPECT_FALSE(statement.nextRow());
    EXPECT_EQ(statement.lastError(), PreparedStatement::noRowText());
}

INSTANTIATE_TEST_SUITE_P(Servers, UndescribedReadDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
