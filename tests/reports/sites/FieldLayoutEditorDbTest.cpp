/*
 * Runs the field layout editor against each server type in TestDatabase::ServerTypes, checking the
 * rows it writes to tblphonemapping and tbllogging and the lines it reads from tblrawdata. SetUp
 * opens the shared database only to clear rows left by earlier runs, then closes it. Every helper
 * opens, queries and closes the connection itself, so the editor is called with the database
 * closed between checks. The tests only write rows with a layout name starting "H18 ", site 181 or
 * 182, or the user User, and those are exactly what clean() deletes.
 */
#include "reports/sites/FieldLayoutEditor.h"
#include "shared/AccessLog.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace Reports;

// The layout editor's saving, deleting and sample lines on the real servers.
// Its rows carry names, sites and a user of their own.
namespace {

// The saving user: clean() deletes the audit rows under this name, and auditRows() counts only
// these.
const QString User = QStringLiteral("H18 Mapper");

class FieldLayoutEditorDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        // Cleaning before the test keeps rows from a failed run out of the counts. The connection
        // is then closed so that the editor and the helpers open their own.
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        clean();
        CloseDatabase();
    }

    void TearDown() override
    {
        // After a fatal failure the rows are left as they are; otherwise they are deleted only if
        // the database still opens, and CloseDatabase runs either way.
        if (!HasFatalFailure() && OpenDatabase())
            clean();
        CloseDatabase();
    }

    // Passes a column name through the open connection's dialect, so the SQL text depends on the
    // server; DbConnection must be open when this is called.
    static QString column(const QString& name) { return Database::dialect(DbConnection)->name(name); }

    static void clean()
    {
        Recordset sql(DbConnection);
        // Every layout the tests create is named "H18 ...", so this pattern removes them all.
        sql.execute("DELETE FROM tblphonemapping WHERE Mapping_Name LIKE 'H18 %'");
        sql.execute("DELETE FROM tblsite WHERE ID IN (181, 182)");
        sql.execute("DELETE FROM tblrawdata WHERE SiteID IN ('181', '182')");
        sql.execute("DELETE FROM tbllogging WHERE " + column("User") + " = ?", {User});
    }

    // Runs statements on a connection of the test's own.
    static void run(const QString& sql, const QVariantList& binds = {})
    {
        ASSERT_TRUE(OpenDatabase());
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.execute(sql, binds)) << rs.lastError().toStdString();
        CloseDatabase();
    }

    static int count(const QString& sql, const QVariantList& binds)
    {
        // EXPECT rather than ASSERT because gtest's ASSERT macros return from the function and so
        // need a void return type.
        EXPECT_TRUE(OpenDatabase());
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open(sql, binds)) << rs.lastError().toStdString();
        const int n = rs.field(0).toInt();
        CloseDatabase();
        return n;
    }

    static int layoutRows(const QString& name)
    {
        return count("SELECT COUNT(*) FROM tblphonemapping WHERE Mapping_Name = ?", {name});
    }

    static int auditRows()
    {
        EXPECT_TRUE(OpenDatabase());
        // The database is opened only so that column() can ask the dialect for the names; count()
        // then opens it again to run the query.
        const QString sql = "SELECT COUNT(*) FROM tbllogging WHERE " + column("User") + " = ? AND " + column("Data") + " = ?";
        CloseDatabase();
        // Counts this user's SavedCustomMappings entries: one per successful save below, and none
        // for a delete.
        return count(sql, {User, AccessLogEvent::SavedCustomMappings});
    }

    static QString storedColumn(const QString& name, const QString& columnName)
    {
        EXPECT_TRUE(OpenDatabase());
        Recordset rs(DbConnection);
        // Reads the named column of the first row with that layout name, as text.
        EXPECT_TRUE(rs.open("SELECT * FROM tblphonemapping WHERE Mapping_Name = ?", {name}));
        const QString value = rs.field(columnName);
        CloseDatabase();
        return value;
    }

    // An editor with a whole layout of that name, new.
    static void fill(FieldLayoutEditor& editor, const QString& name, int shift = 0)
    {
        // CreateNew empties the editor. Field k then gets start k + shift and finish k + shift +
        // 1, so with shift 0 field 14 holds 14 and 15 (the TrunkST checked below), and with shift
        // 5 field 1 starts at 6.
        ASSERT_TRUE(editor.select(FieldLayoutEditor::CreateNew).done);
        editor.setName(name);
        for (int k = 1; k <= FieldLayoutEditor::FieldCount; ++k) {
            editor.setStart(k, QString::number(k + shift));
            editor.setFinish(k, QString::number(k + shift + 1));
        }
    }

    TempRegistry m_registry;
};

// A new layout is stored once; its second save changes that row; a stored
// layout's save changes its row with the user and the date.
TEST_P(FieldLayoutEditorDb, ANewLayoutIsStoredOnceAndThenChangedInPlace)
{
    FieldLayoutEditor editor;
    fill(editor, "H18 Office");
    bool added = false;
    // added is set true when the save inserted a row rather than changing one.
    FieldLayoutEditor::Result saved = editor.save(User, &added);
    ASSERT_TRUE(saved.done) << saved.message.toStdString();
    EXPECT_TRUE(added);
    // After its first save the editor holds the stored layout, which is why the next save changes
    // that row instead of adding another.
    EXPECT_TRUE(editor.editingLayout());
    EXPECT_EQ(layoutRows("H18 Office"), 1);
    EXPECT_EQ(storedColumn("H18 Office", "TrunkST"), "14");
    EXPECT_EQ(storedColumn("H18 Office", "User"), User);
    EXPECT_EQ(auditRows(), 1);

    editor.setStart(14, "40");
    editor.setFinish(14, "44");
    saved = editor.save(User, &added);
    ASSERT_TRUE(saved.done) << saved.message.toStdString();
    // Same name and same editor, so this is an update: added comes back false and the row count
    // stays at one.
    EXPECT_FALSE(added);
    EXPECT_EQ(layoutRows("H18 Office"), 1);
    EXPECT_EQ(storedColumn("H18 Office", "TrunkST"), "40");
    EXPECT_EQ(storedColumn("H18 Office", "TrunkFN"), "44");
    EXPECT_EQ(auditRows(), 2);

    // Selected again from the list, the stored layout is changed in place too.
    FieldLayoutEditor again;
    // A fresh editor loading the layout by name gets the same fields the first editor saved.
    ASSERT_TRUE(again.select("H18 Office").done);
    EXPECT_EQ(again.layout(), editor.layout());
    // An emptied finish box is stored as an empty column, while field 1's start stays 1.
    again.setFinish(1, "");
    ASSERT_TRUE(again.save(User).done);
    EXPECT_EQ(layoutRows("H18 Office"), 1);
    EXPECT_EQ(storedColumn("H18 Office", "DateFN"), "");
    EXPECT_EQ(storedColumn("H18 Office", "DateST"), "1");
}

TEST_P(FieldLayoutEditorDb, ANewLayoutUnderAStoredNameIsRefused)
{
    FieldLayoutEditor first;
    fill(first, "H18 Twin");
    ASSERT_TRUE(first.save(User).done);
    FieldLayoutEditor second;
    // Shift 5 gives different positions, so DateST still being 1 afterwards shows that the stored
    // row was not overwritten.
    fill(second, "H18 Twin", 5);
    // Starts true, so the check below shows that the refused save cleared it.
    bool added = true;
    const FieldLayoutEditor::Result refused = second.save(User, &added);
    EXPECT_FALSE(refused.done);
    EXPECT_FALSE(added);
    EXPECT_TRUE(refused.message.contains("\"H18 Twin\" is stored already")) << refused.message.toStdString();
    EXPECT_FALSE(second.editingLayout());
    EXPECT_EQ(layoutRows("H18 Twin"), 1);
    EXPECT_EQ(storedColumn("H18 Twin", "DateST"), "1");
    EXPECT_EQ(auditRows(), 1);
}

// Saved under a new name, a stored layout is stored again and the old one
// kept for the sites that name it.
TEST_P(FieldLayoutEditorDb, ARenamedLayoutIsStoredBesideTheOldOne)
{
    FieldLayoutEditor editor;
    fill(editor, "H18 Old");
    ASSERT_TRUE(editor.save(User).done);
    // Saving an editor that holds a stored layout under a new name inserts a row under that name,
    // and storedName follows it.
    editor.setName("H18 New");
    bool added = false;
    ASSERT_TRUE(editor.save(User, &added).done);
    EXPECT_TRUE(added);
    EXPECT_EQ(editor.storedName(), "H18 New");
    EXPECT_EQ(layoutRows("H18 Old"), 1);
    EXPECT_EQ(layoutRows("H18 New"), 1);

    // Renamed onto a stored name: refused.
    editor.setName("H18 Old");
    // The editor now holds "H18 New"; saving it as "H18 Old" would collide with the stored row.
    EXPECT_FALSE(editor.save(User).done);
    EXPECT_EQ(layoutRows("H18 Old"), 1);
}

// A layout a site names stays; the message names the site.
TEST_P(FieldLayoutEditorDb, ALayoutInUseIsNotDeleted)
{
    FieldLayoutEditor editor;
    fill(editor, "H18 In use");
    ASSERT_TRUE(editor.save(User).done);
    // Site 181 names the layout in SwitchMapping, which is what blocks the delete below.
    run("INSERT INTO tblsite (ID, Name, SwitchMapping, SystemCode) VALUES (?, ?, ?, ?)",
        {181, "Leeds office", "H18 In use", "C"});

    const FieldLayoutEditor::Result refused = editor.remove("H18 In use");
    EXPECT_FALSE(refused.done);
    EXPECT_TRUE(refused.message.contains("181 Leeds office")) << refused.message.toStdString();
    EXPECT_EQ(layoutRows("H18 In use"), 1);

    // Once no site names the layout, it can be deleted.
    run("UPDATE tblsite SET SwitchMapping = ? WHERE ID = ?", {"Mitel", 181});
    ASSERT_TRUE(editor.remove("H18 In use").done);
    EXPECT_EQ(layoutRows("H18 In use"), 0);
    EXPECT_EQ(auditRows(), 1); // deleting writes no audit row

    // The layout in the editor, deleted, is stored again by its next save.
    ASSERT_TRUE(editor.save(User).done);
    EXPECT_EQ(layoutRows("H18 In use"), 1);
}

// Lines come in ID order, past empty ones; past either end "NO DATA
// AVAILABLE!" and the position stays.
TEST_P(FieldLayoutEditorDb, SampleLinesStepByIdPastEmptyOnes)
{
    // Seven rows for site 181 in ID order. "#" and "?" are dropped and line ends trimmed, so they
    // read "", "", "firstline", "", "second", "", "third", and only three of them are ever shown.
    for (const char* data : {"", "\r\n", "first#line?\r\n", "", "second\r\n", "#?", "third"})
        run("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)", {data, "181"});
    run("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)", {"other site", "182"});
    FieldLayoutEditor editor;
    const QString site = "181";
    // Each step must report done even when it shows NoDataAvailable; the lambda returns the line
    // the editor then shows.
    const auto shows = [&editor](FieldLayoutEditor::Result result) {
        EXPECT_TRUE(result.done) << result.message.toStdString();
        return editor.sampleLine();
    };
    // With no position yet, a step back finds nothing and still succeeds.
    EXPECT_EQ(shows(editor.previousSample(site)), FieldLayoutEditor::NoDataAvailable);
    EXPECT_EQ(shows(editor.firstSample(site)), "firstline");
    // The position stays on "firstline", so the next step forward gives "second".
    EXPECT_EQ(shows(editor.previousSample(site)), FieldLayoutEditor::NoDataAvailable);
    EXPECT_EQ(shows(editor.nextSample(site)), "second");

    // Rows removed and added meanwhile shift nothing.
    run("DELETE FROM tblrawdata WHERE SiteID = ? AND Data = ?", {site, "first#line?\r\n"});
    run("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)", {"fourth", site});
    // Steps run by row ID from the shown line, so deleting the earlier "first#line?" row and
    // adding "fourth" at a later ID still takes "second" on to "third".
    EXPECT_EQ(shows(editor.nextSample(site)), "third");
    EXPECT_EQ(shows(editor.nextSample(site)), "fourth");
    // Past the last line the position stays on "fourth", so one step back gives "third".
    EXPECT_EQ(shows(editor.nextSample(site)), FieldLayoutEditor::NoDataAvailable);
    EXPECT_EQ(shows(editor.previousSample(site)), "third");
    EXPECT_EQ(shows(editor.previousSample(site)), "second");
    // The rows before "second" are now all empty, so nothing is found and the position stays on
    // "second".
    EXPECT_EQ(shows(editor.previousSample(site)), FieldLayoutEditor::NoDataAvailable);
    EXPECT_EQ(shows(editor.nextSample(site)), "third");

    EXPECT_EQ(shows(editor.firstSample("182")), "other site");
    // A site with no rows gives NoDataAvailable, not a failure.
    EXPECT_EQ(shows(editor.firstSample("183")), FieldLayoutEditor::NoDataAvailable);
}

// Many empty rows before the first line are passed over too.
TEST_P(FieldLayoutEditorDb, ALineAfterManyEmptyRowsIsFound)
{
    ASSERT_TRUE(OpenDatabase());
    // 250 placeholder pairs in one statement: 250 empty rows for site 181, all inserted before
    // "late".
    const QString values = QStringList(250, "(?, ?)").join(',');
    QVariantList binds;
    for (int i = 0; i < 250; ++i)
        binds << ""
              << "181";
    Recordset sql(DbConnection);
    ASSERT_TRUE(sql.execute("INSERT INTO tblrawdata (Data, SiteID) VALUES " + values, binds)) << sql.lastError().toStdString();
    ASSERT_TRUE(sql.execute("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)", {"late", "181"}));
    CloseDatabase();
    FieldLayoutEditor editor;
    ASSERT_TRUE(editor.firstSample("181").done);
    EXPECT_EQ(editor.sampleLine(), "late");
    ASSERT_TRUE(editor.previousSample("181").done);
    // Every row before "late" is empty, so a step back finds nothing.
    EXPECT_EQ(editor.sampleLine(), FieldLayoutEditor::NoDataAvailable);
}

// "001" for the listener, then every site's number in ID order.
TEST_P(FieldLayoutEditorDb, TheSiteChooserOffersEverySite)
{
    // Site 182 is inserted before 181, so 181 directly preceding 182 shows ID order rather than
    // insertion order.
    run("INSERT INTO tblsite (ID, Name) VALUES (?, ?), (?, ?)", {182, "B", 181, "A"});
    FieldLayoutEditor editor;
    QStringList sites;
    ASSERT_TRUE(editor.siteItems(&sites).done);
    ASSERT_FALSE(sites.isEmpty());
    EXPECT_EQ(sites.first(), "001");
    EXPECT_EQ(sites.count("001"), 1);
    EXPECT_EQ(sites.indexOf("182"), sites.indexOf("181") + 1);
    EXPECT_GT(sites.indexOf("181"), 0);

    QStringList items;
    fill(editor, "H18 Listed");
    ASSERT_TRUE(editor.save(User).done);
    // The layout list begins with the CreateNew entry, followed by the stored names.
    ASSERT_TRUE(editor.listItems(&items).done);
    EXPECT_EQ(items.first(), FieldLayoutEditor::CreateNew);
    EXPECT_TRUE(items.contains("H18 Listed"));
}

// A name with quotes and a backslash is a value like any other.
TEST_P(FieldLayoutEditorDb, NamesAreBoundAsTheyAre)
{
    // Quotes, a backslash, a semicolon and a comment dash must pass through save, select and
    // remove unchanged.
    const QString name = "H18 it's \"ours\" \\ ; --";
    FieldLayoutEditor editor;
    fill(editor, name);
    ASSERT_TRUE(editor.save(User).done);
    EXPECT_EQ(layoutRows(name), 1);
    FieldLayoutEditor loaded;
    ASSERT_TRUE(loaded.select(name).done);
    EXPECT_EQ(loaded.name(), name);
    ASSERT_TRUE(loaded.remove(name).done);
    EXPECT_EQ(layoutRows(name), 0);
}

// Every test runs once for each server type in TestDatabase::ServerTypes.
INSTANTIATE_TEST_SUITE_P(Servers, FieldLayoutEditorDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
