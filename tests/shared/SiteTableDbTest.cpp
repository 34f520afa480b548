/*
 * Tests the site table wrapper: pure checks of site numbering and column order, a check that a
 * connection name never opened fails with a reason, and a case run on each test server through the
 * shared connection. That fixture deletes rows with ID 900 and up both before and after each case,
 * so rows left by a stopped run cannot break the next one, and it reads only those rows back to
 * compare whole SiteRow values.
 */
#include "shared/SiteTable.h"

#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

TEST(SiteTable, SiteNumbersHaveThreeDigits)
{
    const struct {
        int id;
        const char* number;
    } cases[] = {{1, "001"}, {7, "007"}, {42, "042"}, {999, "999"}, {1000, "1000"}};
    // Numbers are padded with zeros to three digits but never cut: 7 gives "007", while 1000 keeps
    // all four digits.
    for (const auto& c : cases)
        EXPECT_EQ(SiteTable::siteNumber(c.id), c.number);
}

TEST(SiteTable, ColumnsInTableOrder)
{
    EXPECT_EQ(SiteTable::columns(),
              QStringList({"ID", "Name", "Email", "Addy1", "Addy2", "Addy3", "Addy4", "Postcode", "Area", "VM",
                           "SwitchIP", "SwitchPort", "SwitchMapping", "SystemCode", "3PTDatabase", "3PTUser",
                           "3PTPass", "3PTName"}));
}

TEST(SiteTable, NoConnectionFails)
{
    // Every call on an unopened connection name fails and leaves a reason in lastError.
    SiteTable sites("no such connection");
    EXPECT_FALSE(sites.readAll());
    EXPECT_FALSE(sites.lastError().isEmpty());
    EXPECT_FALSE(sites.insert(SiteRow{}));
    EXPECT_FALSE(sites.lastError().isEmpty());
}

// Each case runs against both real servers on the shared connection, with
// site IDs from 900 up that no other test keeps.
class SiteTableDb : public ::testing::TestWithParam<QString> {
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
        CloseDatabase();
    }

    void clean()
    {
        // Guarded so nothing is run when no shared connection is open; TearDown calls this too.
        if (!DbConnection.isEmpty())
            PreparedStatement(DbConnection).run("DELETE FROM tblsite WHERE ID >= ?", {900});
    }

    // The test's own rows as the table reads them.
    QList<SiteRow> mine()
    {
        SiteTable sites(DbConnection);
        const std::optional<QList<SiteRow>> rows = sites.readAll();
        EXPECT_TRUE(rows) << sites.lastError().toStdString();
        QList<SiteRow> found;
        // A failed read is already recorded above; value_or lets the case go on with an empty list
        // instead of reading an empty optional.
        for (const SiteRow& row : rows.value_or(QList<SiteRow>{})) {
            // Other tests keep rows in the same table, so only IDs from 900 up belong to this
            // case.
            if (row.ID >= 900)
                found.append(row);
        }
        return found;
    }

    static SiteRow row(int id, const QString& tag)
    {
        // The values carry single and double quotes, a backslash, a semicolon and non-ASCII text,
        // so a round trip shows each comes back unchanged. The tag changes Name, SwitchIP and
        // 3PTName, so rows built with different tags differ.
        return SiteRow{id, "Head office " + tag, "it@example.com", "1 High St", "O'Neill \"House\"", "C:\\x",
                       QString::fromUtf8("M\xc3\xbcnchen"), "AB1 2CD", "01234", "123", "10.0.0." + tag, "1752",
                       "Mitel 3300", "1", "2", "asterisk", "p;w'd", "cdr" + tag};
    }

    TempRegistry m_reg;
};

TEST_P(SiteTableDb, RowsAreWrittenAndReadInIdOrder)
{
    SiteTable sites(DbConnection);
    SiteRow sparse{};
    sparse.ID = 902;
    sparse.SystemCode = "C"; // every other column NULL
    // Inserted out of ID order, so the read below shows that readAll returns rows sorted by ID.
    for (const SiteRow& r : {row(903, "3"), row(901, "1"), sparse})
        ASSERT_TRUE(sites.insert(r)) << sites.lastError().toStdString();
    EXPECT_EQ(mine(), (QList<SiteRow>{row(901, "1"), sparse, row(903, "3")}));

    // An update writes every column; a removal takes the one row.
    SiteRow changed = row(903, "9");
    // Setting 3PTDatabase to "0" and Addy4 to empty shows the update writes each column, an empty
    // text included.
    changed.PTDatabase = "0";
    changed.Addy4.clear();
    ASSERT_TRUE(sites.update(changed)) << sites.lastError().toStdString();
    ASSERT_TRUE(sites.remove(901)) << sites.lastError().toStdString();
    EXPECT_EQ(mine(), (QList<SiteRow>{sparse, changed}));

    // Rows that are not there: nothing changes, nothing fails.
    EXPECT_TRUE(sites.update(row(990, "0")));
    EXPECT_TRUE(sites.remove(990));
    EXPECT_EQ(mine(), (QList<SiteRow>{sparse, changed}));

    // A second row with the same ID is refused, with the server's reason.
    EXPECT_FALSE(sites.insert(row(902, "2")));
    EXPECT_FALSE(sites.lastError().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Servers, SiteTableDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
