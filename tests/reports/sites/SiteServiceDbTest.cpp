/*
 * Runs SiteService against each database server type in TestDatabase::ServerTypes. SetUp opens the
 * shared database with the test's own registry values and empties the site table through
 * EmptySiteTable; TearDown releases that table object before closing the connection. The cases
 * check the number a new site gets, the 999-site limit, that a change keeps both the number and an
 * empty password box, that changing a deleted site writes nothing, that NULL columns read as empty
 * text, and the error text on a closed connection.
 */
#include "reports/sites/SiteService.h"

#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "support/EmptySiteTable.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Reports;

// Saving and deleting sites on both real servers, on a table the test empties.
namespace {

class SiteServiceDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        m_table = std::make_unique<EmptySiteTable>();
        ASSERT_TRUE(m_table->ready());
    }
    void TearDown() override
    {
        // The table object is released while the connection is still open; only then is the
        // connection closed.
        m_table.reset();
        CloseDatabase();
    }

    // A panel with the fields a save needs; only the name changes between calls.
    static SitePanel panel(const QString& name)
    {
        SitePanel p;
        p.Name = name;
        p.SwitchIP = "10.0.0.1";
        p.SwitchPort = "1752";
        p.Mapping = "Mitel 3300";
        p.System = "None";
        p.PTPass = "cdr pass";
        return p;
    }

    TempRegistry m_registry;
    std::unique_ptr<EmptySiteTable> m_table;
};

TEST_P(SiteServiceDb, ANewSiteGetsTheNextNumber)
{
    const struct {
        const char* why;
        QList<int> stored;
        QList<int> deleted;
        int next;
    } cases[] = {
        {"empty table", {}, {}, 1},
        {"1 to 5", {1, 2, 3, 4, 5}, {}, 6},
        {"1 to 5 with 3 deleted", {1, 2, 3, 4, 5}, {3}, 6},
        {"1 to 5 with 5 deleted", {1, 2, 3, 4, 5}, {5}, 5},
        {"999 taken with gaps", {1, 2, 4, 5, 999}, {}, 3},
    };
    // With 5 deleted the highest left is 4, so 5 is used again. With 999 taken, highest plus one
    // is out of range and the lowest free number, 3, is used.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts from an emptied table, so rows from earlier cases do not count.
        ASSERT_TRUE(PreparedStatement(DbConnection).run("DELETE FROM tblsite"));
        ASSERT_TRUE(EmptySiteTable::insertIds(c.stored));
        QString error;
        for (int id : c.deleted)
            ASSERT_TRUE(SiteService::remove(id, &error)) << error.toStdString();
        int id = 0;
        EXPECT_EQ(SiteService::add(panel("new"), &id, &error), SiteService::SaveOutcome::Saved) << error.toStdString();
        EXPECT_EQ(id, c.next);
        SiteRow stored;
        ASSERT_TRUE(SiteService::readSite(c.next, &stored, &error)) << error.toStdString();
        EXPECT_EQ(stored.Name, "new");
        // The password typed in the panel is stored.
        EXPECT_EQ(stored.PTPass, "cdr pass");
    }
}

TEST_P(SiteServiceDb, The999LimitHoldsForAddingAndChanging)
{
    QList<int> ids;
    // Inserts 998 sites, so one more add reaches the limit.
    for (int id = 1; id <= 998; ++id)
        ids.append(id);
    ASSERT_TRUE(EmptySiteTable::insertIds(ids));
    QString error;
    int id = 0;
    EXPECT_EQ(SiteService::add(panel("the 999th"), &id, &error), SiteService::SaveOutcome::Saved)
        << error.toStdString();
    EXPECT_EQ(id, 999);

    // Full: neither a new site nor a change is stored.
    EXPECT_EQ(SiteService::add(panel("one too many"), &id, &error), SiteService::SaveOutcome::AtLimit);
    // At 999 sites even a change to an existing site is refused, and site 5 keeps the name
    // EmptySiteTable gave it.
    EXPECT_EQ(SiteService::change(5, panel("changed"), &error), SiteService::SaveOutcome::AtLimit);
    EXPECT_EQ(EmptySiteTable::ids().size(), 999);
    SiteRow five;
    ASSERT_TRUE(SiteService::readSite(5, &five, &error));
    EXPECT_EQ(five.Name, "Site 5");
}

TEST_P(SiteServiceDb, AChangeKeepsTheNumberAndAnEmptyPasswordBox)
{
    ASSERT_TRUE(EmptySiteTable::insertIds({1}));
    QString error;
    int id = 0;
    ASSERT_EQ(SiteService::add(panel("first"), &id, &error), SiteService::SaveOutcome::Saved);
    SitePanel changed = panel("renamed");
    // An empty password box keeps the stored password.
    changed.PTPass.clear();
    ASSERT_EQ(SiteService::change(id, changed, &error), SiteService::SaveOutcome::Saved) << error.toStdString();
    SiteRow stored;
    ASSERT_TRUE(SiteService::readSite(id, &stored, &error));
    EXPECT_EQ(stored.Name, "renamed");
    EXPECT_EQ(stored.PTPass, "cdr pass");
    // The change wrote over site 2 instead of adding a row; 1 came from insertIds and 2 from add.
    EXPECT_EQ(EmptySiteTable::ids(), (QList<int>{1, 2}));
}

TEST_P(SiteServiceDb, AChangeOfADeletedSiteIsAFailureThatWritesNothing)
{
    ASSERT_TRUE(EmptySiteTable::insertIds({1, 2}));
    QString error;
    ASSERT_TRUE(SiteService::remove(2, &error));
    EXPECT_EQ(SiteService::change(2, panel("ghost"), &error), SiteService::SaveOutcome::Failed);
    EXPECT_EQ(error, "The site 2 no longer exists.");
    // Site 1 is untouched and no row 2 is recreated.
    EXPECT_EQ(EmptySiteTable::ids(), QList<int>{1});
}

TEST_P(SiteServiceDb, NullColumnsReadAsEmpty)
{
    ASSERT_TRUE(EmptySiteTable::insertIds({4})); // the address, 3PTUser, 3PTPass and 3PTName left NULL
    SiteList list;
    QString error;
    ASSERT_TRUE(SiteService::load(&list, &error)) << error.toStdString();
    ASSERT_EQ(list.sites.size(), 1);
    // Eighteen texts, with NULL columns as empty strings; with no password the password column is
    // empty rather than masked.
    EXPECT_EQ(SiteService::listTexts(list.sites[0]),
              QStringList({"4", "Site 4", "", "", "", "", "", "", "", "", "", "", "Mitel 3300", "1", "0", "", "", ""}));
    const SitePanel shown = SiteService::panelFrom(list.sites[0]);
    EXPECT_EQ(shown.PTUser, "");
    EXPECT_EQ(shown.System, "None");
}

TEST_P(SiteServiceDb, ClosedConnectionFailsWithAClearText)
{
    CloseDatabase();
    QString error;
    int id = 0;
    EXPECT_EQ(SiteService::add(panel("x"), &id, &error), SiteService::SaveOutcome::Failed);
    EXPECT_TRUE(error.startsWith("The site cannot be added: ")) << error.toStdString();
    // Reopens the connection so that TearDown has one to close.
    ASSERT_TRUE(OpenDatabase());
}

// One instance per server type, each named after its server.
INSTANTIATE_TEST_SUITE_P(Servers, SiteServiceDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
