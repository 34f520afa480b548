/*
 * Runs the custom mappings window, Form15, against each test server type, through a parameterised
 * fixture. SetUp opens the shared database, deletes rows left by earlier runs, closes the
 * connection, builds Reports, Importer and Processor folders under the test folder, and sets the
 * logged-in user and a rights string holding only the custom mappings right. The helpers open the
 * database for each statement and close it afterwards, so it is left closed while the window runs.
 * The main test maps a sample line field by field through the window and saves the layout. It then
 * runs the built processor binary and compares the stored call record with the selected texts.
 */
#include "loaders/CallRecord.h"
#include "reports/sites/FieldMarker.h"
#include "reports/sites/Form15.h"
#include "shared/AccessLog.h"
#include "shared/Recordset.h"
#include "shared/Rights.h"
#include "support/ReportsWindows.h"
#include "support/Screenshot.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

using namespace Loaders;
using namespace Reports;

// The custom mappings window on the real servers: a layout mapped through the
// window on a sample line, used by the real processor, gives call records
// whose fields are exactly the selected texts; and the importer panel's save
// with its audit row.
namespace {

// These are the names and ids that every test writes under; clean() deletes rows by them. Site is
// SiteId as text, for the columns queried with a string value.
const QString User = QStringLiteral("H18 Window");
const QString Layout = QStringLiteral("H18 Window layout");
const int SiteId = 183;
const QString Site = QStringLiteral("183");

// Uses the same layout as the site window's rights: 42 '0's, with only the custom mappings right
// set to '1' at its 1-based position.
QString rightsWith30()
{
    QString rights(42, '0');
    rights[Right::CustomMappings - 1] = '1';
    return rights;
}

QString fixtureLine()
{
    QFile file(QStringLiteral(ORVANE_FIXTURES "/custom/mapped-call.txt"));
    // If the fixture cannot be opened, this returns an empty string, so the shown-line assertion
    // in the tests fails.
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// GetParam() is the server type name, and it selects which server is required and opened.
class MappingsWindowDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        // The cleaning is done first, in case an earlier run stopped before TearDown. The database
        // is then closed, leaving the window to open it itself.
        clean();
        CloseDatabase();
        ASSERT_TRUE(QDir(folder()).mkpath("Reports"));
        ASSERT_TRUE(QDir(folder()).mkpath("Importer"));
        ASSERT_TRUE(QDir(folder()).mkpath("Processor"));
        // The program folder is Reports, with Importer and Processor beside it; the CSV save is
        // later expected under Importer.
        setProgramFolder(QDir(folder()).filePath("Reports"));
        m_session.LoggedInUser = User;
        m_session.AccessRights = Rights(rightsWith30());
    }

    void TearDown() override
    {
        // Cleaning is skipped after a fatal failure, and when the database cannot be reopened.
        if (!HasFatalFailure() && OpenDatabase())
            clean();
        ReportsWindowTest::TearDown();
    }

    // Returns the dialect's form of a column name; it is used for the User and Data columns of
    // tbllogging.
    static QString column(const QString& name) { return Database::dialect(DbConnection)->name(name); }

    // Deletes every row the tests can write: layouts whose names start with Layout, the test site,
    // its raw and stored call rows, and User's audit rows.
    static void clean()
    {
        Recordset sql(DbConnection);
        sql.execute("DELETE FROM tblphonemapping WHERE Mapping_Name LIKE ?", {Layout + "%"});
        sql.execute("DELETE FROM tblsite WHERE ID = ?", {SiteId});
        sql.execute("DELETE FROM tblrawdata WHERE SiteID = ?", {Site});
        sql.execute("DELETE FROM tblphonedata WHERE Site = ?", {Site});
        sql.execute("DELETE FROM tbllogging WHERE " + column("User") + " = ?", {User});
    }

    // Opens the database, runs one statement and closes it. A failed statement is reported with
    // the driver's error, but the test goes on.
    static void run(const QString& sql, const QVariantList& binds = {})
    {
        ASSERT_TRUE(OpenDatabase());
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.execute(sql, binds)) << rs.lastError().toStdString();
        CloseDatabase();
    }

    // Returns the Data column of every audit row written by User, in the order read.
    static QStringList auditRows()
    {
        EXPECT_TRUE(OpenDatabase());
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT " + column("Data") + " FROM tbllogging WHERE " + column("User") + " = ?", {User}));
        QStringList rows;
        for (; !rs.eof(); rs.moveNext())
            rows << rs.field(0);
        CloseDatabase();
        return rows;
    }

    static void click(QWidget* window, const QString& name)
    {
        // The control's existence is asserted before the click, so a renamed control fails with
        // its name instead of a null dereference.
        QWidget* control = window->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        QTest::mouseClick(control, Qt::LeftButton);
    }

    // Runs the built processor from a folder of the test's own.
    int runProcessor()
    {
        const QString program = QDir(folder()).filePath("Processor/orvane_processor");
        // The binary is copied once into the test's Processor folder, beside Reports and Importer;
        // a copy already there is reused.
        if (!QFile::exists(program)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(ORVANE_BINARY_DIR "/loaders/orvane_processor"), program));
        }
        m_registry.setProductValue("Set", "A");
        QProcess processor;
        processor.start(program, {});
        // Waits up to 60000 ms for the processor to exit before its exit code is read.
        EXPECT_TRUE(processor.waitForFinished(60000));
        return processor.exitCode();
    }

    TempRegistry m_registry;
};

// Each field's text in the line as the window shows it (the "#" gone), and
// which occurrence of it the user selects.
struct Selection {
    const char* label;
    const char* text;
    int from; // where in the shown line to look for it
};

TEST_P(MappingsWindowDb, TheProcessorCutsExactlyTheSelectedTexts)
{
    // This inserts a site that names Layout and one raw line for it; the layout itself is created
    // through the window.
    run("INSERT INTO tblsite (ID, Name, SwitchMapping, SystemCode) VALUES (?, ?, ?, ?)",
        {SiteId, "H18 custom PBX", Layout, "C"});
    run("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)", {fixtureLine(), Site});

    Form15* form = show<Form15>();
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    auto* list = form->findChild<QTreeWidget*>("ListView1");
    // Selects the first row, then Command4, then the typed name and the chosen site, to start the
    // new layout.
    list->setCurrentItem(list->topLevelItem(0));
    click(form, "Command4");
    QTest::keyClicks(form->findChild<QLineEdit*>("Text1"), Layout);
    auto* sites = form->findChild<QComboBox*>("Combo1");
    // The site must be found at index 1 or later, so a match at index 0 does not count.
    ASSERT_GE(sites->findText(Site), 1);
    sites->setCurrentIndex(sites->findText(Site));
    // Command2 loads the site's raw line into Text2, shown without its "#" characters.
    click(form, "Command2");
    auto* sample = form->findChild<QLineEdit*>("Text2");
    const QString shown = sample->text();
    ASSERT_EQ(shown, "25/07/2014 09:41 00:03:12 2041 005 01132496000 07700900123 1 0 0 0 1 T07 88123");

    // indexOf finds the space before the five flags, and adding 1 gives the 0-based index of the
    // first flag digit. The flags sit at flags, +2, +4, +6 and +8. The from values pick them in
    // turn: Label12 finds the '0' at +2, Label13 searches from +3 and finds +4, Label14 searches
    // from +5 and finds +6, and Label15 searches from +2 for a '1' and finds +8.
    const int flags = int(shown.indexOf(" 1 0 0 0 1 ")) + 1;
    const Selection selections[] = {
        {"Label3", "25/07/2014", 0},
        {"Label4", "09:41", 0},
        {"Label5", "00:03:12", 0},
        {"Label6", "2041", 26},
        {"Label7", "005", 26},
        {"Label8", "01132496000", 0},
        {"Label9", "07700900123", 0},
        {"Label10", "07700900123", 0},
        {"Label11", "1", flags},
        {"Label12", "0", flags},
        {"Label13", "0", flags + 3},
        {"Label14", "0", flags + 5},
        {"Label15", "1", flags + 2},
        {"Label16", "T07", 0},
        {"Label17", "88123", 0},
    };
    // k runs from 1 to 15, pairing Label(k+2) with Shape k; each mapped field's marker must turn
    // Mapped.
    for (int k = 1; k <= 15; ++k) {
        const Selection& s = selections[k - 1];
        click(form, s.label);
        const int at = int(shown.indexOf(QLatin1String(s.text), s.from));
        ASSERT_GE(at, 0) << s.text;
        // The selection is set directly here; the mouse drag is exercised by
        // MapToFieldMapsTheCharactersDraggedOver.
        sample->setSelection(at, int(strlen(s.text)));
        ASSERT_EQ(sample->selectedText(), QLatin1String(s.text));
        click(form, "Command3");
        EXPECT_EQ(form->findChild<FieldMarker*>(QStringLiteral("Shape%1").arg(k))->colour(), FieldMarker::Mapped) << k;
    }
    saveScreenshot(form, "form15-mapping-area");
    click(form, "Command6");
    // The text after << is built only when the check fails, so first() is read only when a box
    // exists.
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << MessageBox::shown().first().text.toStdString();
    EXPECT_EQ(auditRows(), QStringList{AccessLogEvent::SavedCustomMappings});
    bool listed = false;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        listed = listed || list->topLevelItem(i)->text(0) == Layout;
    EXPECT_TRUE(listed);

    // The processor consumes the raw row and writes one tblphonedata row for the site, cut by the
    // saved layout.
    EXPECT_EQ(runProcessor(), 0);
    ASSERT_TRUE(OpenDatabase());
    Recordset rs(DbConnection);
    ASSERT_TRUE(rs.open("SELECT * FROM tblphonedata WHERE Site = ?", {Site}));
    ASSERT_EQ(rs.recordCount(), 1);
    const CallRecord stored{rs.field("Date"), rs.field("Time"), rs.field("Duration"), rs.field("Extension"),
                            rs.field("NumRings"), rs.field("OrigNum"), rs.field("DestNum"),
                            qint16(rs.field("Internal").toInt()), qint16(rs.field("Error").toInt()),
                            qint16(rs.field("Supervision").toInt()), qint16(rs.field("Speedcall").toInt()),
                            qint16(rs.field("Forward").toInt()), rs.field("Trunk"), rs.field("Account"),
                            rs.field("Site")};
    const CallRecord expected{"25/07/2014", "09:41", "00:03:12", "2041", "005", "01132496000", "07700900123",
                              1, 0, 0, 0, 1, "T07", "88123", Site};
    EXPECT_EQ(stored, expected);
    ASSERT_TRUE(rs.open("SELECT COUNT(*) FROM tblrawdata WHERE SiteID = ?", {Site}));
    // No raw rows remain for the site once the processor has run.
    EXPECT_EQ(rs.field(0).toInt(), 0);
    CloseDatabase();
}

// The x of the boundary before character pos of the line edit.
int xBefore(QLineEdit* line, int pos)
{
    const int kept = line->cursorPosition();
    // The cursor is moved to pos to read the centre x of its rectangle, then put back where it
    // was.
    line->setCursorPosition(pos);
    const int x = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    line->setCursorPosition(kept);
    return x;
}

// As a user maps a field: the window active, a click on the field's label, a
// drag over the characters of the sample line, a click on Map To Field.
TEST_P(MappingsWindowDb, MapToFieldMapsTheCharactersDraggedOver)
{
    run("INSERT INTO tblsite (ID, Name, SwitchMapping, SystemCode) VALUES (?, ?, ?, ?)",
        {SiteId, "H18 custom PBX", Layout, "C"});
    run("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)", {fixtureLine(), Site});
    Form15* form = show<Form15>();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    auto* list = form->findChild<QTreeWidget*>("ListView1");
    const QRect first = list->visualItemRect(list->topLevelItem(0));
    // A real click on the centre of the first row selects it, instead of setCurrentItem.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    click(form, "Command4");
    auto* sites = form->findChild<QComboBox*>("Combo1");
    sites->setCurrentIndex(sites->findText(Site));
    click(form, "Command2");
    auto* sample = form->findChild<QLineEdit*>("Text2");
    // at is the 0-based start of the extension; starting the search at 26 skips the date and
    // times.
    const int at = int(sample->text().indexOf("2041", 26));
    ASSERT_GT(at, 0) << sample->text().toStdString();

    // Through the window, as the platform delivers a user's mouse.
    QWindow* window = form->windowHandle();
    // Maps a point in a child widget to form coordinates, which the events sent to the form's
    // window handle use.
    const auto in = [form](QWidget* w, QPoint at) { return w->mapTo(form, at); };
    auto* label = form->findChild<QWidget*>("Label6"); // Extension
    QTest::mouseClick(window, Qt::LeftButton, {}, in(label, label->rect().center()));
    const int y = sample->height() / 2;
    // The boundaries before at and at + 4 bracket the four characters of "2041".
    const QPoint from = in(sample, {xBefore(sample, at), y});
    const QPoint to = in(sample, {xBefore(sample, at + 4), y});
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    ASSERT_EQ(sample->selectedText(), "2041");
    auto* map = form->findChild<QWidget*>("Command3");
    QTest::mouseClick(window, Qt::LeftButton, {}, in(map, map->rect().center()));
    // The start is 1-based, so an extension at index 26 gives a start of 27 and a finish of 31.
    EXPECT_EQ(form->findChild<QLineEdit*>("Text9")->text(), QString::number(at + 1));
    // The finish is one past the last character: the processor reads FN - ST of them.
    EXPECT_EQ(form->findChild<QLineEdit*>("Text10")->text(), QString::number(at + 5));
    EXPECT_EQ(form->findChild<FieldMarker*>("Shape4")->colour(), FieldMarker::Mapped);
    EXPECT_EQ(sample->selectedText(), "2041");
}

// The layouts are listed in the order the table gives them, not sorted.
TEST_P(MappingsWindowDb, TheLayoutsKeepTheOrderRead)
{
    // The names are inserted in Zulu, Alpha, Mike order, and the direct read below records the
    // order the server returns them in.
    for (const char* name : {" Zulu", " Alpha", " Mike"})
        run("INSERT INTO tblphonemapping (Mapping_Name, DateST) VALUES (?, ?)", {Layout + name, "1"});
    QStringList read;
    ASSERT_TRUE(OpenDatabase());
    Recordset rs(DbConnection);
    ASSERT_TRUE(rs.open("SELECT Mapping_Name FROM tblphonemapping"));
    for (; !rs.eof(); rs.moveNext())
        if (rs.field(0).startsWith(Layout))
            read << rs.field(0);
    CloseDatabase();
    ASSERT_EQ(read, QStringList({Layout + " Zulu", Layout + " Alpha", Layout + " Mike"}));

    Form15* form = show<Form15>();
    auto* list = form->findChild<QTreeWidget*>("ListView1");
    QStringList listed;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0).startsWith(Layout))
            listed << list->topLevelItem(i)->text(0);
    EXPECT_EQ(listed, read);
    // The first entry is the <Create New> row, ahead of the layouts.
    EXPECT_EQ(list->topLevelItem(0)->text(0), "<Create New>");
}

// Delete is refused while the site names the layout, and allowed after.
TEST_P(MappingsWindowDb, DeleteKeepsALayoutInUse)
{
    run("INSERT INTO tblphonemapping (Mapping_Name, DateST) VALUES (?, ?)", {Layout, "1"});
    run("INSERT INTO tblsite (ID, Name, SwitchMapping, SystemCode) VALUES (?, ?, ?, ?)",
        {SiteId, "H18 custom PBX", Layout, "C"});
    Form15* form = show<Form15>();
    auto* list = form->findChild<QTreeWidget*>("ListView1");
    const QList<QTreeWidgetItem*> items = list->findItems(Layout, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    list->setCurrentItem(items.first());
    // Delete is enabled on selection even though the layout is in use; the refusal comes only on
    // the click.
    EXPECT_TRUE(form->findChild<QWidget*>("Command7")->isEnabled());
    click(form, "Command7");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    // The refusal names the site that uses the layout by its id and name.
    EXPECT_TRUE(MessageBox::shown().first().text.contains("183 H18 custom PBX"));
    EXPECT_EQ(list->findItems(Layout, Qt::MatchExactly).size(), 1);

    run("DELETE FROM tblsite WHERE ID = ?", {SiteId});
    click(form, "Command7");
    // The count stays at 1 because shown() was not cleared, so the second click raised no new box.
    EXPECT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(list->findItems(Layout, Qt::MatchExactly).isEmpty());
    // Neither the refused delete nor the completed one writes an audit row.
    EXPECT_TRUE(auditRows().isEmpty());
}

// After a complete save the audit row follows and the panel closes.
TEST_P(MappingsWindowDb, SaveChangesWritesTheAuditRow)
{
    Form15* form = show<Form15>();
    // Command8 opens the importer panel, Frame2; setting Text33 is enough for Command9's save to
    // pass its checks.
    click(form, "Command8");
    form->findChild<QLineEdit*>("Text33")->setText("1");
    click(form, "Command9");
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_FALSE(form->findChild<QWidget*>("Frame2")->isVisible());
    // The save writes CSV.ini into the Importer folder made in SetUp.
    EXPECT_TRUE(QFile::exists(QDir(folder()).filePath("Importer/CSV.ini")));
    EXPECT_EQ(auditRows(), QStringList{AccessLogEvent::SavedCsvSettings});
}

// One instance runs per entry of TestDatabase::ServerTypes, each reaching the fixture as
// GetParam().
INSTANTIATE_TEST_SUITE_P(Servers, MappingsWindowDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
