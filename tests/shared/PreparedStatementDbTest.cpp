/*
 * Runs PreparedStatement against each test database server on the shared connection. Rows tagged
 * with site 977 are deleted before and after each test. The tests check that bound values are
 * stored exactly, including quotes, backslashes, "?", SQL text and non-ASCII text, with empty text
 * kept apart from NULL. They also check that failures give a one-line lastError.
 */
#include "shared/PreparedStatement.h"

#include "shared/Database.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

const QString Site = QStringLiteral("977");

// Each case runs against both real servers on the shared connection.
class PreparedStatementDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        clean();
    }

    void TearDown() override
    {
        clean();
        // Closing comes after clean(), because the delete still needs the open connection.
        CloseDatabase();
    }

    void clean()
    {
        // DbConnection is empty when opening failed, and clean() then does nothing.
        if (!DbConnection.isEmpty())
            PreparedStatement(DbConnection).run("DELETE FROM tblrawdata WHERE SiteID = ?", {Site});
    }

    TempRegistry m_reg;
};

TEST_P(PreparedStatementDb, BoundValuesAreStoredExactly)
{
    const QVariant values[] = {
        QStringLiteral("plain"),
        QStringLiteral("O'Brien \"Bob\" C:\\Temp\\ ?"),
        QStringLiteral("x'); DELETE FROM tblrawdata; --"),
        QString::fromUtf8("caf\xc3\xa9 \xc2\xa3"
                          "5 \xc3\xbc\xc3\x9f"),
        QStringLiteral(""), // empty text stays empty text, not NULL
        QString(),          // a null text is NULL
        QVariant(),         // so is an unset value
    };
    // One prepared statement, run again for every value.
    PreparedStatement insert(DbConnection);
    ASSERT_TRUE(insert.prepare("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)")) << insert.lastError().toStdString();
    for (const QVariant& value : values)
        ASSERT_TRUE(insert.execute({value, Site})) << insert.lastError().toStdString();
    // rowsAffected reports only the last execute, which inserts one row.
    EXPECT_EQ(insert.rowsAffected(), 1);

    PreparedStatement select(DbConnection);
    ASSERT_TRUE(select.run("SELECT Data FROM tblrawdata WHERE SiteID = ? ORDER BY ID", {Site}))
        << select.lastError().toStdString();
    for (const QVariant& value : values) {
        ASSERT_TRUE(select.query().next());
        const QVariant stored = select.query().value(0);
        // NULL is expected for an unset QVariant or a null QString. The empty QStringLiteral("")
        // must come back as empty text.
        const bool null = !value.isValid() || value.toString().isNull();
        EXPECT_EQ(stored.isNull(), null) << value.toString().toStdString();
        if (!null) {
            EXPECT_EQ(stored.toString(), value.toString());
        }
    }
    // Exactly one row per value may exist, in insert order by ID.
    EXPECT_FALSE(select.query().next());
}

TEST_P(PreparedStatementDb, FailuresSayWhyOnOneLine)
{
    PreparedStatement bad(DbConnection);
    EXPECT_FALSE(bad.run("SELECT nothing FROM tblnosuchtable WHERE x = ?", {1}));
    EXPECT_FALSE(bad.lastError().isEmpty());
    EXPECT_FALSE(bad.lastError().contains('\n'));
    EXPECT_FALSE(bad.run("SELECT nothing FROM tblnosuchtable"));
    EXPECT_FALSE(bad.lastError().isEmpty());

    PreparedStatement unprepared(DbConnection);
    EXPECT_FALSE(unprepared.execute({1}));
    EXPECT_FALSE(unprepared.lastError().isEmpty());

    // A connection name that was never opened makes prepare fail with a fixed message.
    PreparedStatement closed("no such connection");
    EXPECT_FALSE(closed.prepare("SELECT 1"));
    EXPECT_EQ(closed.lastError(), "The database connection is not open.");
}

INSTANTIATE_TEST_SUITE_P(Servers, PreparedStatementDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
