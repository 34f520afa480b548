/*
 * Tests the custom report designer, Form10, without a database, using the NoServerWindowTest
 * fixture. The helpers read and set controls by their object names. writeDefinition seeds report
 * files, open shows the window with a given rights string, and choose clicks a list entry. The
 * tests cover what each right shows, loading and resetting on a click, the calendar, saves and
 * refused saves, the checks before a run, and the inert delete button.
 */
#include "reports/reports/Form10.h"
#include "support/CustomReportsWindow.h"
#include "support/EventWait.h"
#include "support/ReadOnlyFolder.h"
#include "support/Screenshot.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Reports;

// The custom report designer without a database: what the rights show, the
// list click, the calendar, saving and the checks before a run.
namespace {

class CustomReportsWindow : public CustomReportsWindowTest<NoServerWindowTest> {
protected:
    // Reads, types into or ticks controls by object name. tick uses a CustomColumn value as the
    // row index into List1.
    static bool checked(QWidget* window, const char* name) { return child<QAbstractButton>(window, name)->isChecked(); }
    static QString text(QWidget* window, const char* name) { return child<QLineEdit>(window, name)->text(); }
    static void type(QWidget* window, const char* name, const QString& text)
    {
        child<QLineEdit>(window, name)->setText(text);
    }
    static void tick(QWidget* window, int column, bool on = true)
    {
        child<QListWidget>(window, "List1")->item(column)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    static QList<MessageBox::Shown> messages() { return MessageBox::shown(); }
};

// Builds a 42-character rights string of '0' with each 1-based position set to '1'.
// rightsWith({38}) sets index 37.
QString rightsWith(std::initializer_list<int> positions)
{
    QString text(42, '0');
    for (int p : positions)
        text[p - 1] = '1';
    return text;
}

// A saved definition with two columns, account and duration filters, the greater-than option, a
// start date and output to Notepad. The extension is stored unpadded as "201".
DesignerValues salesValues()
{
    DesignerValues v;
    v.columns[int(CustomColumn::Date)] = v.columns[int(CustomColumn::Duration)] = true;
    v.account = "0123";
    v.duration = "00:01:00";
    v.greater = true;
    v.startDate = "01/03/2024";
    v.extension = "201";
    v.screen = false;
    v.application = true;
    v.program = "Microsoft Notepad";
    return v;
}

TEST_F(CustomReportsWindow, LoadShowsWhatTheRightsAllow)
{
    writeDefinition("Sales", salesValues());
    const struct {
        const char* what;
        QString rights;
        QStringList reports;
        bool deleteShown, saveShown, outputShown;
    } cases[] = {
        {"a new account's 32", QString(32, '1'), {"Sales"}, false, false, false},
        {"38", rightsWith({38}), {"<Create New Report>", "Sales"}, false, false, false},
        {"39", rightsWith({39}), {"Sales"}, true, false, false},
        {"40", rightsWith({40}), {"Sales"}, false, true, false},
        {"41", rightsWith({41}), {"Sales"}, false, false, true},
        {"all", QString(42, '1'), {"<Create New Report>", "Sales"}, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Form10* w = open(c.rights);
        EXPECT_EQ(w->windowTitle(), "Orvane Reports Tool - Custom Reports");
        EXPECT_EQ(entries(w, "List2"), c.reports);
        EXPECT_TRUE(w->isActiveWindow());
        EXPECT_TRUE(child<QListWidget>(w, "List2")->selectedItems().isEmpty());
        // Command8 (delete) follows right 39, Command7 (save) follows right 40, and Frame1 (output
        // options) follows right 41.
        EXPECT_EQ(child(w, "Command8")->isVisible(), c.deleteShown);
        EXPECT_EQ(child(w, "Command7")->isVisible(), c.saveShown);
        EXPECT_EQ(child(w, "Frame1")->isVisible(), c.outputShown);
        EXPECT_EQ(entries(w, "List1"),
                  (QStringList{"Extension Name", "Date", "Time", "Duration", "Extension Number", "Number Of Rings",
                               "Original Number", "Destination Number", "Internal Call", "Speedcall", "Forwarded",
                               "Trunk Call", "Account Code"}));
        // Only the report list and Cancel work until a report is chosen.
        for (const char* name : {"List1", "Text6", "Command7", "Command8", "Frame3", "Text1", "Text2", "Text3", "Text4",
                                 "Text5", "Option4", "Check1", "Command2", "Command3", "Frame1", "Command1"})
            EXPECT_FALSE(child(w, name)->isEnabled()) << name;
        EXPECT_TRUE(child(w, "List2")->isEnabled());
        EXPECT_TRUE(child(w, "Command4")->isEnabled());
        // Option1 starts checked, while Option4 and Option5 start unchecked.
        EXPECT_TRUE(checked(w, "Option1"));
        EXPECT_FALSE(checked(w, "Option4") || checked(w, "Option5"));
        // Both program and printer lists start disabled with nothing selected. Combo2 still lists
        // Notepad as its last entry.
        for (const char* list : {"Combo1", "Combo2"}) {
            EXPECT_FALSE(child(w, list)->isEnabled());
            EXPECT_EQ(child<QComboBox>(w, list)->currentIndex(), -1);
        }
        EXPECT_EQ(child<QComboBox>(w, "Combo2")->itemText(child<QComboBox>(w, "Combo2")->count() - 1),
                  "Microsoft Notepad");
        EXPECT_FALSE(child(w, "Frame4")->isVisible());
        EXPECT_FALSE(child(w, "Calendar1")->isVisible());
        EXPECT_EQ(child(w, "Command1")->toolTip(), "Click here to run this report");

        // A click designs: the column list works, a hidden button stays hidden.
        choose(w, "Sales");
        EXPECT_TRUE(child(w, "List1")->isEnabled());
        EXPECT_TRUE(child(w, "Command7")->isEnabled());
        EXPECT_EQ(child(w, "Command7")->isVisible(), c.saveShown);
        EXPECT_FALSE(child(w, "Command8")->isEnabled());
        EXPECT_TRUE(child(w, "Command1")->isEnabled());
        // Unloading every window lets the next case open a fresh designer with its own rights.
        unloadAll();
    }
}

TEST_F(CustomReportsWindow, ChoosingReportsLoadsAndResets)
{
    writeDefinition("Sales", salesValues());
    DesignerValues undated = salesValues();
    undated.startDate.clear();
    undated.account = "9";
    writeDefinition("Undated", undated);
    Form10* w = open(QString(42, '1'));

    // Loading maps the name to Text6, the account to Text1 and the start date to Text3. It ticks
    // Check1, which enables Command2. The saved options check Option4 and Option3, and Option3
    // enables Combo2 with the saved program.
    choose(w, "Sales");
    EXPECT_EQ(text(w, "Text6"), "Sales");
    EXPECT_EQ(text(w, "Text1"), "0123");
    EXPECT_EQ(text(w, "Text3"), "01/03/2024");
    EXPECT_TRUE(checked(w, "Check1"));
    EXPECT_TRUE(child(w, "Command2")->isEnabled());
    EXPECT_FALSE(checked(w, "Check2"));
    EXPECT_FALSE(child(w, "Command3")->isEnabled());
    EXPECT_TRUE(checked(w, "Option4"));
    EXPECT_TRUE(checked(w, "Option3"));
    EXPECT_FALSE(child(w, "Combo1")->isEnabled());
    EXPECT_TRUE(child(w, "Combo2")->isEnabled());
    EXPECT_EQ(child<QComboBox>(w, "Combo2")->currentText(), "Microsoft Notepad");
    EXPECT_EQ(w->values().columns, salesValues().columns);
    saveScreenshot(w, "Form10-saved-report");

    // An empty start date leaves the tick and its calendar button as they were.
    choose(w, "Undated");
    EXPECT_EQ(text(w, "Text1"), "9");
    EXPECT_EQ(text(w, "Text3"), "");
    EXPECT_TRUE(checked(w, "Check1"));
    EXPECT_TRUE(child(w, "Command2")->isEnabled());

    // The new entry resets every value but keeps the program chosen in Combo2. It disables both
    // calendar buttons and Combo2, and enables the name, filter and output controls.
    choose(w, "<Create New Report>");
    DesignerValues fresh;
    fresh.name = "New Report 1";
    fresh.program = "Microsoft Notepad"; // the list's choice stays
    EXPECT_EQ(w->values(), fresh);
    EXPECT_FALSE(child(w, "Command2")->isEnabled());
    EXPECT_FALSE(child(w, "Command3")->isEnabled());
    EXPECT_FALSE(child(w, "Combo2")->isEnabled());
    for (const char* name : {"Text6", "Text1", "Frame3", "Frame1", "Label10", "Label2", "Label5", "Command7"})
        EXPECT_TRUE(child(w, name)->isEnabled()) << name;
}

// A click on the entry already chosen runs the choice again: the new
// report's reset after a save, the stored report's reload after edits.
TEST_F(CustomReportsWindow, AClickOnTheChosenEntryResetsOrReloadsAgain)
{
    writeDefinition("Sales", salesValues());
    Form10* w = open(QString(42, '1'));
    choose(w, "<Create New Report>");
    type(w, "Text6", "Weekly");
    type(w, "Text1", "0123");
    type(w, "Text5", "201");
    tick(w, int(CustomColumn::Date));
    // The save succeeds and leaves "<Create New Report>" still chosen, so the next click is on the
    // entry that is already chosen.
    QTest::mouseClick(child(w, "Command7"), Qt::LeftButton);
    ASSERT_EQ(messages().size(), 1);
    ASSERT_EQ(messages()[0].text, "Report Saved!");

    choose(w, "<Create New Report>");
    DesignerValues fresh;
    fresh.name = "New Report 1";
    EXPECT_EQ(w->values(), fresh);

    choose(w, "Sales");
    type(w, "Text1", "999");
    tick(w, int(CustomColumn::Time));
    // Choosing Sales again reloads it from its file, which discards the typed account and the
    // extra column.
    choose(w, "Sales");
    EXPECT_EQ(text(w, "Text1"), "0123");
    EXPECT_EQ(w->values().columns, salesValues().columns);
}

TEST_F(CustomReportsWindow, CalendarFromADoubleClick)
{
    Form10* w = open(QString(42, '1'));
    choose(w, "<Create New Report>");
    EXPECT_FALSE(child(w, "Command3")->isEnabled());
    // A double click on Text4, the end date, enables Command3 and shows the calendar on today's
    // date. CalendarTarget is set to 2 so the chosen date goes to Text4.
    QTest::mouseDClick(child(w, "Text4"), Qt::LeftButton);
    EXPECT_TRUE(child(w, "Command3")->isEnabled());
    auto* calendar = child<QCalendarWidget>(w, "Calendar1");
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
    EXPECT_EQ(w->CalendarTarget, 2);
    saveScreenshot(w, "Form10-calendar");
    // A date click writes dd/MM/yyyy into the target box, ticks Check2 and hides the calendar and
    // Command6.
    emit calendar->clicked(QDate(2024, 3, 5));
    EXPECT_EQ(text(w, "Text4"), "05/03/2024");
    EXPECT_TRUE(checked(w, "Check2"));
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_FALSE(child(w, "Command6")->isVisible());

    // Unticking a date's box disables its calendar button.
    child<QCheckBox>(w, "Check2")->click();
    EXPECT_FALSE(child(w, "Command3")->isEnabled());
}

TEST_F(CustomReportsWindow, SaveKeepsTheReportEvenWithoutTheAuditRow)
{
    // With no database, the audit row cannot be written, yet the save still reports success and
    // writes the file.
    Form10* w = open(QString(42, '1'));
    choose(w, "<Create New Report>");
    type(w, "Text6", "Sales");
    tick(w, int(CustomColumn::Date));
    tick(w, int(CustomColumn::Time));
    tick(w, int(CustomColumn::Duration));
    type(w, "Text1", "0123");
    child<QComboBox>(w, "Combo2")->setCurrentText("Microsoft Notepad");
    QTest::mouseClick(child(w, "Command7"), Qt::LeftButton);

    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].text, "Report Saved!");
    EXPECT_EQ(messages()[0].title, "Report");
    EXPECT_EQ(messages()[0].icon, MessageBox::Icon::Information);
    EXPECT_EQ(entries(w, "List2").last(), "Sales");
    QFile file(reportsFolder() + "/CST_Sales.ovt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting on '\n' leaves each line's '\r', so the file uses CRLF line ends. The indices pick
    // fixed lines of the definition layout.
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines[4], "Date=True\r");
    EXPECT_EQ(lines[18], "Account=0123\r");
    EXPECT_EQ(lines[27], "Screen=True\r");
    EXPECT_EQ(lines[30], "AppName=Microsoft Notepad\r");

    // A second save under a listed name lists it again.
    QTest::mouseClick(child(w, "Command7"), Qt::LeftButton);
    // Saving again under a name already in the list appends a second "Sales" entry rather than
    // reusing the first.
    EXPECT_EQ(entries(w, "List2"), (QStringList{"<Create New Report>", "Sales", "Sales"}));
}

TEST_F(CustomReportsWindow, RefusedSavesChangeNothing)
{
    writeDefinition("Sales", salesValues());
    Form10* w = open(rightsWith({38, 40}));
    choose(w, "Sales");
    // Each refusal must show exactly one exclamation message. It must leave the list as it was and
    // the folder holding only CST_Sales.ovt.
    const auto refused = [&](const QString& name, const QString& message) {
        MessageBox::clearScript();
        const QStringList listed = entries(w, "List2");
        type(w, "Text6", name);
        QTest::mouseClick(child(w, "Command7"), Qt::LeftButton);
        ASSERT_EQ(messages().size(), 1) << name.toStdString();
        EXPECT_TRUE(messages()[0].text.startsWith(message)) << messages()[0].text.toStdString();
        EXPECT_EQ(messages()[0].title, "Report");
        EXPECT_EQ(messages()[0].icon, MessageBox::Icon::Exclamation);
        EXPECT_EQ(entries(w, "List2"), listed);
        EXPECT_EQ(QDir(reportsFolder()).entryList(QDir::Files), QStringList{"CST_Sales.ovt"});
    };
    // A path part, a backslash, a case variant of the new entry and a tab are all refused by name.
    for (const QString name : {"../Sales", "a\\b", "<create new report>", "Tab\tName"})
        refused(name, "This report name cannot be used. Please enter another name.");
    {
        ReadOnlyFolder readOnly(reportsFolder());
        // The write failure is checked only when the folder really refuses writes in this
        // environment.
        if (readOnly.refuses())
            refused("Sales", "The report could not be saved: ");
    }

    unloadAll();
    // Rights with 40 but not 38 may save an existing report but not add one under a new name.
    w = open(rightsWith({40})); // saving, but no new reports
    choose(w, "Sales");
    refused("Other", CustomReportsDesigner::NoAddRightMessage);
}

TEST_F(CustomReportsWindow, RunChecksTheFiltersFirst)
{
    Form10* w = open(QString(42, '1'));
    choose(w, "<Create New Report>");
    tick(w, int(CustomColumn::Date));
    tick(w, int(CustomColumn::Duration));
    type(w, "Text5", "201");
    const struct {
        const char* start;
        const char* end;
        const char* duration;
        QString message;
    } cases[] = {
        {"2024-03-01", "", "", InvalidDateMessage},
        {"02/03/2024", "01/03/2024", "", "The end date is before the start date."},
        {"01/03/2024", "", "1:00", DurationFormatMessage},
    };
    for (const auto& c : cases) {
        MessageBox::clearScript();
        type(w, "Text3", c.start);
        type(w, "Text4", c.end);
        type(w, "Text2", c.duration);
        QTest::mouseClick(child(w, "Command1"), Qt::LeftButton);
        ASSERT_EQ(messages().size(), 1);
        EXPECT_EQ(messages()[0].text, c.message);
        EXPECT_EQ(messages()[0].title, "Orvane Reports");
        EXPECT_EQ(messages()[0].icon, MessageBox::Icon::Exclamation);
        EXPECT_FALSE(child(w, "Frame4")->isVisible());
        EXPECT_TRUE(Forms::isLoaded("Form10"));
    }
    // The run pads the extension box to "0201" even though every attempt was refused.
    EXPECT_EQ(text(w, "Text5"), "0201");
}

TEST_F(CustomReportsWindow, ARunThatCannotReachTheDatabaseSaysWhy)
{
    Form10* w = open(QString(42, '1'));
    choose(w, "<Create New Report>");
    // A new report run with no server reaches the database step, shows why it failed and leaves
    // the designer usable.
    QTest::mouseClick(child(w, "Command1"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return !MessageBox::shown().isEmpty(); }, 30000));
    EXPECT_TRUE(messages()[0].text.startsWith("The report could not be run: ")) << messages()[0].text.toStdString();
    EXPECT_EQ(messages()[0].title, "Orvane Reports");
    EXPECT_FALSE(child(w, "Frame4")->isVisible());
    EXPECT_TRUE(isShown("Form10"));
    EXPECT_TRUE(child(w, "Command1")->isEnabled());
}

TEST_F(CustomReportsWindow, DeleteReportHasNoAction)
{
    writeDefinition("Sales", salesValues());
    // Right 39 shows Command8 but leaves it disabled, so a click neither deletes the file nor
    // changes the list.
    Form10* w = open(rightsWith({39}));
    choose(w, "Sales");
    auto* remove = child<QPushButton>(w, "Command8");
    EXPECT_TRUE(remove->isVisible());
    EXPECT_FALSE(remove->isEnabled());
    remove->click();
    EXPECT_TRUE(QFile::exists(reportsFolder() + "/CST_Sales.ovt"));
    EXPECT_EQ(entries(w, "List2"), QStringList{"Sales"});
}

} // namespace
