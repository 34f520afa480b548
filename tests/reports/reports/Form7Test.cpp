/*
 * Tests the preset reports window and its static PrintRTF without a database server. The fixture
 * writes definition files into the catalogue folder, then opens the main window hidden and this
 * window on top. Each test drives the window with list clicks, key presses and button clicks, then
 * reads back enabled states, visibility, box texts and the message boxes recorded by MessageBox.
 * Two parameter tables map [Options] switches to the filter controls they enable, and typed values
 * to the message each pre-run check shows. The PrintRTF tests print a QTextEdit to a PDF and read
 * it back through pdftotext and pdftoppm to check margins, order and paging.
 */
#include "reports/reports/Form7.h"
#include "reports/reports/PresetReportRequest.h"
#include "reports/shell/Form1.h"
#include "support/EventWait.h"
#include "support/ReportsWindows.h"
#include "support/Screenshot.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h" // texts print as text

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>

using namespace Reports;

// The preset reports window without a database server: its lists, the
// filters each definition enables, the calendar and date boxes, the output
// right, and every message a run can stop at before the server is needed.
namespace {

// The filter controls, in the order of the enabled-state strings below.
const QStringList FilterControls = {"Label2", "Text1", "Label3", "Text2", "Option4", "Option5", "Label4",
                                    "Text3", "Text4", "Check1", "Check2", "Label5", "Text5", "Label10",
                                    "Combo3", "Label11", "Combo4", "Label12", "Combo5", "Combo6"};

// Each test writes its definitions before open(), because the list is filled when the window
// opens. A definition is read again on every choice, as the test that deletes a file after listing
// shows.
class PresetReportsWindow : public NoServerWindowTest {
protected:
    // A definition in the catalogue whose [Options] hold these lines.
    void define(const QString& name, const QString& options)
    {
        // The listed name is what lies between "STD_" and ".ovt", so define("") writes "STD_.ovt",
        // which the first test expects to be left out of the list.
        QFile file(folder() + "/Reports/Standard/STD_" + name + ".ovt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The [Data] block is fixed and [Options] comes last, so the caller's lines end the file
        // and must carry their own CRLF endings.
        file.write(("[Data]\r\nDate=True\r\nExtension=True\r\n\r\n[Options]\r\n" + options).toUtf8());
    }

    // The default grants all 42 rights. The main window is built with the given rights and then
    // hidden, so this window becomes the active one and tests can check when the main menu shows
    // again.
    Form7* open(const QString& rights = QString(42, '1'))
    {
        showMainWindow<Form1>(rights)->hide();
        return showActive<Form7>();
    }
    static void choose(Form7* window, const QString& report)
    {
        // An exact match must find exactly one row before clicking it, because only a click, not
        // the current row, counts as a choice.
        auto* list = child<QListWidget>(window, "List2");
        const auto found = list->findItems(report, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << report.toStdString();
        clickEntry(list, found.first());
    }
    // "1"/"0" for each filter control: enabled or not.
    static QString enabledFilters(Form7* window)
    {
        // Each control adds one character in FilterControls order; with only Label2 and Text1
        // enabled the result starts "11" and the other 18 characters are '0'.
        QString enabled;
        for (const QString& name : FilterControls)
            enabled += child(window, name)->isEnabled() ? '1' : '0';
        return enabled;
    }
    static QString lastMessage()
    {
        // An empty string when nothing was shown lets startsWith checks fail with a readable
        // message rather than index an empty list.
        const auto shown = MessageBox::shown();
        return shown.isEmpty() ? QString() : shown.last().text;
    }
    static ::testing::AssertionResult shownAsReportsMessage(const QString& text)
    {
        const auto shown = MessageBox::shown();
        // The text is compared first, so a wrong message prints its own text; only then are title,
        // exclamation icon and a lone OK button checked.
        if (shown.isEmpty() || shown.last().text != text)
            return ::testing::AssertionFailure() << "last message: " << lastMessage().toStdString();
        if (shown.last().title != "Orvane Reports" || shown.last().icon != MessageBox::Icon::Exclamation
            || shown.last().buttons != MessageBox::Buttons::Ok)
            return ::testing::AssertionFailure() << "title, icon or buttons differ";
        return ::testing::AssertionSuccess();
    }
    static void type(QWidget* window, const char* box, const QString& text)
    {
        auto* edit = child<QLineEdit>(window, box);
        // The box is cleared and typed key by key rather than set with setText, so the key events
        // that tick a date's check box reach it.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static void run(Form7* window) { QTest::mouseClick(child(window, "Command1"), Qt::LeftButton); }

    TempRegistry m_registry;
};

TEST_F(PresetReportsWindow, LoadsItsListsAndSaysWhenSitesAndGroupsCannotBeRead)
{
    define("Calls By Day", "Date=True\r\n");
    define("All Calls", "Site=True\r\n");
    // Rows come out in alphabetical order, not in the order the files were written.
    define("", "Date=True\r\n"); // "STD_.ovt": no name, not listed
    Form7* window = open();

    EXPECT_EQ(window->windowTitle(), "Orvane Reports Tool - Preset Reports");
    auto* list = child<QListWidget>(window, "List2");
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names << list->item(row)->text();
    EXPECT_EQ(names, (QStringList{"All Calls", "Calls By Day"}));
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_FALSE(child(window, "Command1")->isEnabled());
    EXPECT_TRUE(child(window, "Command4")->isEnabled());
    EXPECT_EQ(enabledFilters(window), QString(FilterControls.size(), '0'));
    EXPECT_FALSE(child(window, "Command2")->isEnabled());

    // Without the server both lists hold "ALL" alone, and the user is told.
    for (const char* name : {"Combo3", "Combo4"}) {
        auto* box = child<QComboBox>(window, name);
        EXPECT_EQ(box->count(), 1) << name;
        EXPECT_EQ(box->currentText(), "ALL") << name;
    }
    ASSERT_FALSE(MessageBox::shown().isEmpty());
    EXPECT_TRUE(MessageBox::shown().first().text.startsWith("The site and group lists could not be loaded: "));
    EXPECT_EQ(MessageBox::shown().first().title, "Orvane Reports");

    for (const char* name : {"Combo5", "Combo6"}) {
        auto* times = child<QComboBox>(window, name);
        // One entry per minute of the day: 24 × 60 = 1440. Index 510 is 8 × 60 + 30, shown as
        // "08:30", and the last, 1439, is "23:59". Neither box has a current entry yet.
        EXPECT_EQ(times->count(), 1440) << name;
        EXPECT_EQ(times->itemText(0), "00:00");
        EXPECT_EQ(times->itemText(510), "08:30");
        EXPECT_EQ(times->itemText(1439), "23:59");
        EXPECT_EQ(times->currentIndex(), -1);
    }
    EXPECT_TRUE(child<QRadioButton>(window, "Option1")->isChecked());
    EXPECT_FALSE(child(window, "Combo1")->isEnabled());
    EXPECT_FALSE(child(window, "Combo2")->isEnabled());
    EXPECT_EQ(child<QComboBox>(window, "Combo2")->currentIndex(), -1);
    EXPECT_FALSE(child(window, "Frame4")->isVisible());
    EXPECT_FALSE(child(window, "Check3")->isVisible());
    EXPECT_FALSE(child<QCheckBox>(window, "Check3")->isChecked());
    EXPECT_FALSE(child(window, "Calendar1")->isVisible());
    EXPECT_FALSE(child(window, "Text6")->isVisible());
}

// The active window's list takes the focus and makes its first row current
// by itself: that is no choice. A click chooses, also the report already
// current, and so does the keyboard.
TEST_F(PresetReportsWindow, NoReportIsChosenUntilTheUserClicksOne)
{
    define("Account Code Calls", "Account=True\r\n");
    define("All Calls", "Site=True\r\n");
    Form7* window = open();
    auto* list = child<QListWidget>(window, "List2");
    ASSERT_TRUE(window->isActiveWindow());
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_FALSE(child(window, "Command1")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(window, "Text6")->text(), "");
    EXPECT_EQ(enabledFilters(window), QString(FilterControls.size(), '0'));
    MessageBox::clearScript();
    // A QPointer turns null if the window is deleted, so a run that closed the window is caught
    // without touching a dangling pointer.
    const QPointer<Form7> guard(window);
    run(window);
    settle();
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    ASSERT_TRUE(guard && window->isVisible()) << "Run Report ran a report nobody chose";
    EXPECT_FALSE(child(window, "Frame4")->isVisible());

    // The first row, current since the window was activated, chosen by a click.
    ASSERT_EQ(list->item(0)->text(), "Account Code Calls");
    // Clicking the row that was already current still counts as a choice: Run Report turns on and
    // Text6 takes the name.
    choose(window, "Account Code Calls");
    EXPECT_TRUE(child(window, "Command1")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(window, "Text6")->text(), "Account Code Calls");
    EXPECT_TRUE(child(window, "Text1")->isEnabled());

    // Moving down with the keyboard also chooses. "All Calls" has only Site, so the account box
    // turns off and the site list turns on.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(child<QLineEdit>(window, "Text6")->text(), "All Calls");
    EXPECT_FALSE(child(window, "Text1")->isEnabled());
    EXPECT_TRUE(child(window, "Combo3")->isEnabled());
}

TEST_F(PresetReportsWindow, AnEndDateBeforeTheStartDateIsRefusedAndTheWindowStays)
{
    define("Dated Calls", "Date=True\r\n");
    Form7* window = open();
    choose(window, "Dated Calls");
    // Dates are day first, so 02/03/2024 is 2 March and 01/03/2024 is 1 March: the end falls a day
    // before the start.
    type(window, "Text3", "02/03/2024");
    type(window, "Text4", "01/03/2024");
    MessageBox::clearScript();
    run(window);
    settle();
    EXPECT_TRUE(shownAsReportsMessage("The end date is before the start date."));
    EXPECT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(isShown("Form7"));
    EXPECT_FALSE(Forms::find("Form1")->isVisible());
    EXPECT_FALSE(child(window, "Frame4")->isVisible());
    EXPECT_TRUE(child(window, "Command1")->isEnabled());
    // The refused end date is left as typed for the user to correct.
    EXPECT_EQ(child<QLineEdit>(window, "Text4")->text(), "01/03/2024");

    // The same day is a range of one day: the run goes on, to the server that is not there.
    type(window, "Text4", "2/3/2024");
    MessageBox::clearScript();
    run(window);
    // The server failure is waited for rather than checked straight after the click.
    ASSERT_TRUE(waitUntil([] { return !MessageBox::shown().isEmpty(); }));
    EXPECT_TRUE(lastMessage().startsWith("The report could not be run: ")) << lastMessage().toStdString();
}

TEST_F(PresetReportsWindow, AnEmptyCatalogueLeavesRunReportDisabled)
{
    Form7* window = open();
    EXPECT_EQ(child<QListWidget>(window, "List2")->count(), 0);
    EXPECT_FALSE(child(window, "Command1")->isEnabled());
    // With nothing to choose, the click on the disabled button does nothing and the window stays.
    run(window);
    EXPECT_TRUE(window->isVisible());
}

// Each [Options] switch and the filter controls it enables.
struct FilterCase {
    const char* options;
    // One '0' or '1' per FilterControls entry, 20 characters.
    const char* enabled; // over FilterControls
    // Whether both calendar buttons, Command2 and Command3, are enabled.
    bool calendarButtons;
};
// Printing only the options text lets a failing case name its switch.
void PrintTo(const FilterCase& c, std::ostream* out)
{
    *out << c.options;
}

class FilterTable : public PresetReportsWindow, public ::testing::WithParamInterface<FilterCase> { };

TEST_P(FilterTable, ASwitchEnablesItsControls)
{
    define("Filter Report", GetParam().options);
    Form7* window = open();
    choose(window, "Filter Report");
    EXPECT_EQ(enabledFilters(window), GetParam().enabled);
    EXPECT_EQ(child(window, "Command2")->isEnabled(), GetParam().calendarButtons);
    EXPECT_EQ(child(window, "Command3")->isEnabled(), GetParam().calendarButtons);
    EXPECT_TRUE(child(window, "Command1")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(window, "Text6")->text(), "Filter Report");
}

INSTANTIATE_TEST_SUITE_P(
    Switches, FilterTable,
    ::testing::Values(
        FilterCase{"Account=True\r\n", "11000000000000000000", false},
        FilterCase{"Duration=True\r\n", "00111100000000000000", false},
        FilterCase{"Date=True\r\n", "00000011111000000000", true},
        FilterCase{"Extension=TRUE\r\n", "00000000000110000000", false},
        FilterCase{"Site=true\r\n", "00000000000001100000", false},
        FilterCase{"Group=True\r\n", "00000000000000011000", false},
        FilterCase{"Time=True\r\n", "00000000000000000111", false},
        FilterCase{"Date=1\r\nTime=Yes\r\nSite=False\r\n", "00000000000000000000", false},
        FilterCase{"Account=True\r\nExtension=True\r\nDate=True\r\n", "11000011111110000000", true},
        FilterCase{"", "00000000000000000000", false}));

TEST_F(PresetReportsWindow, AnotherReportKeepsTheTextsAndTheCalendarButtons)
{
    define("Dated Calls", "Date=True\r\n");
    define("Extension Only", "Extension=True\r\n");
    Form7* window = open();
    choose(window, "Dated Calls");
    type(window, "Text3", "01/03/2024");
    ASSERT_TRUE(child<QCheckBox>(window, "Check1")->isChecked());

    // The Extension-only case in the table has the calendar buttons off. Here they stay on after a
    // dated report, so a later choice only enables them and never disables them. Text3 is disabled
    // yet keeps its text, and its check stays ticked.
    choose(window, "Extension Only");
    EXPECT_FALSE(child(window, "Text3")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(window, "Text3")->text(), "01/03/2024");
    EXPECT_TRUE(child<QCheckBox>(window, "Check1")->isChecked());
    EXPECT_TRUE(child(window, "Text5")->isEnabled());
    EXPECT_TRUE(child(window, "Command2")->isEnabled());
    EXPECT_TRUE(child(window, "Command3")->isEnabled());

    // A definition gone since the list was read: every filter off, Run Report still there.
    ASSERT_TRUE(QFile::remove(folder() + "/Reports/Standard/STD_Dated Calls.ovt"));
    choose(window, "Dated Calls");
    EXPECT_EQ(enabledFilters(window), QString(FilterControls.size(), '0'));
    EXPECT_TRUE(child(window, "Command1")->isEnabled());
}

TEST_F(PresetReportsWindow, TheCalendarWritesTheDateItWasOpenedFor)
{
    define("Dated Calls", "Date=True\r\n");
    Form7* window = open();
    choose(window, "Dated Calls");
    auto* calendar = child<QCalendarWidget>(window, "Calendar1");
    auto* view = calendar->findChild<QAbstractItemView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(calendar->toolTip(), "Click a day to select it");
    // 0 means no box is waiting for a date; Command2 sets 1 for Text3 and Command3 sets 2 for
    // Text4.
    EXPECT_EQ(window->CalendarTarget, 0);

    const struct {
        const char* button;
        const char* box;
        const char* tick;
        int target;
    } cases[] = {{"Command2", "Text3", "Check1", 1}, {"Command3", "Text4", "Check2", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QTest::mouseClick(child(window, c.button), Qt::LeftButton);
        EXPECT_EQ(window->CalendarTarget, c.target);
        for (const char* shown : {"Calendar1", "Command5", "Command6"})
            EXPECT_TRUE(child(window, shown)->isVisible()) << shown;
        // Opening the calendar always starts on today, whatever is already in the box.
        EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
        saveScreenshot(window, QString("Form7-calendar-") + c.box);

        // A month on, then back, then the day after today, picked with the keyboard.
        const int month = calendar->monthShown();
        QTest::mouseClick(child(window, "Command6"), Qt::LeftButton);
        // Command6 moves one month on, wrapping December (12) to January (12 % 12 + 1 = 1).
        // Command5 goes back.
        EXPECT_EQ(calendar->monthShown(), month % 12 + 1);
        QTest::mouseClick(child(window, "Command5"), Qt::LeftButton);
        EXPECT_EQ(calendar->monthShown(), month);
        calendar->setSelectedDate(QDate::currentDate().addDays(1));
        // Return on the calendar's day view takes the selected day. The date goes into the box the
        // calendar was opened for as dd/MM/yyyy, the matching check is ticked, and the calendar
        // and its two buttons are hidden.
        QTest::keyClick(view, Qt::Key_Return);

        EXPECT_EQ(child<QLineEdit>(window, c.box)->text(), QDate::currentDate().addDays(1).toString("dd/MM/yyyy"));
        EXPECT_TRUE(child<QCheckBox>(window, c.tick)->isChecked());
        for (const char* hidden : {"Calendar1", "Command5", "Command6"})
            EXPECT_FALSE(child(window, hidden)->isVisible()) << hidden;
        EXPECT_EQ(window->CalendarTarget, c.target); // not reset after the pick
    }
}

TEST_F(PresetReportsWindow, TypingInADateBoxTicksItAndEmptyingItUnticks)
{
    define("Dated Calls", "Date=True\r\n");
    Form7* window = open();
    choose(window, "Dated Calls");
    for (const auto& [box, tick] : {std::pair{"Text3", "Check1"}, std::pair{"Text4", "Check2"}}) {
        SCOPED_TRACE(box);
        auto* edit = child<QLineEdit>(window, box);
        auto* check = child<QCheckBox>(window, tick);
        // A space makes the box non-empty, which ticks the check. The Backspace that empties the
        // box unticks it.
        QTest::keyClick(edit, Qt::Key_Space);
        EXPECT_TRUE(check->isChecked());
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_FALSE(check->isChecked());
        edit->setText("1/3/2024"); // set without a key: the tick waits for a key release
        EXPECT_FALSE(check->isChecked());
        // End changes no text, but its key release is what ticks the check for the text set above.
        QTest::keyClick(edit, Qt::Key_End);
        EXPECT_TRUE(check->isChecked());
    }
}

TEST_F(PresetReportsWindow, OutputChoiceEnablesItsList)
{
    define("All Calls", "Site=True\r\n");
    Form7* window = open();
    const struct {
        const char* option;
        bool printers;
        bool programs;
    } cases[] = {{"Option2", true, false}, {"Option3", false, true}, {"Option1", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // The click lands at (4, 4), near the indicator at the button's left, rather than at the
        // widget's centre.
        QTest::mouseClick(child(window, c.option), Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(child(window, "Combo1")->isEnabled(), c.printers);
        EXPECT_EQ(child(window, "Combo2")->isEnabled(), c.programs);
    }
    // The program list always ends with the same fixed entry.
    EXPECT_EQ(child<QComboBox>(window, "Combo2")->itemText(child<QComboBox>(window, "Combo2")->count() - 1),
              "Microsoft Notepad");
}

TEST_F(PresetReportsWindow, TheOutputFrameNeedsRightThirtySeven)
{
    const struct {
        QString rights;
        bool shown;
    } cases[] = {{QString(42, '1'), true},
                 {QString(36, '0') + "1", true},
                 {QString(36, '1') + "0" + QString(5, '1'), false},
                 {QString(36, '1'), false},
                 {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights.toStdString());
        Form7* window = open(c.rights);
        EXPECT_EQ(child(window, "Frame1")->isVisible(), c.shown);
        // Each case unloads every window, so the next open() builds the windows again with its own
        // rights.
        unloadAll();
    }
}

TEST_F(PresetReportsWindow, MissingPrinterOrProgramChoicesStopTheRunAndKeepTheWindow)
{
    define("All Calls", "Site=True\r\n");
    const struct {
        const char* option;
        const char* message;
    } cases[] = {{"Option2", "Please choose a printer."}, {"Option3", "Please choose a program."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        Form7* window = open();
        choose(window, "All Calls");
        QTest::mouseClick(child(window, c.option), Qt::LeftButton, {}, QPoint(4, 4));
        // Option3's program list already starts with no entry, and this clears the printer list
        // too, so neither case depends on what the machine has installed.
        child<QComboBox>(window, "Combo1")->setCurrentIndex(-1); // no printer, whatever is installed
        MessageBox::clearScript();
        run(window);
        // The message is checked straight after the click, with no wait: this check comes before
        // any server work.
        EXPECT_TRUE(shownAsReportsMessage(c.message));
        EXPECT_EQ(MessageBox::shown().size(), 1);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(child(window, "Frame4")->isVisible());
        EXPECT_TRUE(child(window, "Command1")->isEnabled());
        unloadAll();
    }
}

TEST_F(PresetReportsWindow, RightThirtySevenIsAskedAgainAtTheRun)
{
    define("All Calls", "Site=True\r\n");
    Form7* window = open();
    choose(window, "All Calls");
    QTest::mouseClick(child(window, "Option3"), Qt::LeftButton, {}, QPoint(4, 4));
    // Seven characters hold no 37th right. Option3 is still checked on the window, yet the run
    // uses the rights as they are at the click.
    m_session.AccessRights = Rights("1111111"); // the right is gone by the time Run Report is pressed
    MessageBox::clearScript();
    run(window);
    // To the screen, not to a program: no program is asked for, and the run
    // goes on to the server, which is not there.
    ASSERT_TRUE(waitUntil([] { return !MessageBox::shown().isEmpty(); }));
    EXPECT_TRUE(lastMessage().startsWith("The report could not be run: ")) << lastMessage().toStdString();
}

// The checks before a run and their messages; the window then closes and
// the main menu shows again.
struct CheckCase {
    const char* extension;
    const char* account;
    // Left empty, the start box's check stays unticked.
    const char* startDate; // typed into the start box, which ticks it
    QString message;
};
// Each input is quoted, so empty and space-only values show plainly in a failing case's name.
void PrintTo(const CheckCase& c, std::ostream* out)
{
    *out << '"' << c.extension << "\" \"" << c.account << "\" \"" << c.startDate << '"';
}

class RunChecks : public PresetReportsWindow, public ::testing::WithParamInterface<CheckCase> { };

TEST_P(RunChecks, AFailedCheckShowsItsMessageAndClosesTheWindow)
{
    define("Checked", "Extension=True\r\nAccount=True\r\nDate=True\r\n");
    Form7* window = open();
    choose(window, "Checked");
    type(window, "Text5", GetParam().extension);
    type(window, "Text1", GetParam().account);
    type(window, "Text3", GetParam().startDate);
    MessageBox::clearScript();
    run(window);
    EXPECT_TRUE(shownAsReportsMessage(GetParam().message));
    // Processing events after the message lets the window close and the main menu show before both
    // are checked.
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form7"));
    EXPECT_TRUE(isShown("Form1"));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, RunChecks,
    ::testing::Values(CheckCase{"", "12", "", ExtensionEmptyMessage},
                      CheckCase{"12a", "12", "", ExtensionNotNumericMessage},
                      CheckCase{" ", "", "", ExtensionNotNumericMessage},
                      CheckCase{"201", "", "", AccountEmptyMessage},
                      CheckCase{"201", " ", "", AccountNotNumericMessage},
                      CheckCase{"201", "x1", "", AccountNotNumericMessage},
                      CheckCase{" 201 ", "1e3", "31/02/2024", InvalidDateMessage},
                      CheckCase{"-1.5", "7", "2024-03-01", InvalidDateMessage}));

TEST_F(PresetReportsWindow, ARunThatCannotReachTheServerSaysSoAndKeepsTheWindow)
{
    define("Unchecked", "Site=True\r\n"); // offers neither box: no checks
    Form7* window = open();
    choose(window, "Unchecked");
    // The definition leaves Text5 disabled, so whatever reaches it is never checked.
    type(window, "Text5", "not a number");
    MessageBox::clearScript();
    run(window);
    ASSERT_TRUE(waitUntil([] { return !MessageBox::shown().isEmpty(); }));
    EXPECT_TRUE(lastMessage().startsWith("The report could not be run: ")) << lastMessage().toStdString();
    EXPECT_EQ(MessageBox::shown().last().title, "Orvane Reports");
    EXPECT_EQ(MessageBox::shown().last().icon, MessageBox::Icon::Exclamation);
    // Unlike a failed check, a server failure keeps the window open with Run Report and Cancel
    // enabled, and the progress frame hidden.
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(child(window, "Frame4")->isVisible());
    EXPECT_TRUE(child(window, "Command1")->isEnabled());
    EXPECT_TRUE(child(window, "Command4")->isEnabled());
    EXPECT_FALSE(child(window, "Text5")->isEnabled()); // left as the definition set it
    EXPECT_FALSE(Forms::find("Form1")->isVisible());
}

TEST_F(PresetReportsWindow, CancelBringsTheMainMenuBack)
{
    Form7* window = open();
    // Command4 unloads this window rather than just hiding it, and shows the main menu again.
    QTest::mouseClick(child(window, "Command4"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form7"));
    EXPECT_TRUE(isShown("Form1"));
}

// ---- PrintRTF --------------------------------------------------------------

struct PrintedWord {
    QString text;
    // Counted from 1 in the order pdftotext lists the pages.
    int page;
    QRectF box; // points, from the paper's top left
};

QByteArray toolOutput(const QString& program, const QStringList& arguments)
{
    // A program that cannot start or does not finish within 30 seconds fails the current test.
    // Whatever output was read is still returned, so the caller goes on.
    QProcess tool;
    tool.start(program, arguments);
    EXPECT_TRUE(tool.waitForFinished(30000)) << program.toStdString() << " (poppler-utils) is needed";
    return tool.readAllStandardOutput();
}

// The words of a PDF's text with their pages and boxes. The text holds what
// the clip of a page hides too.
QList<PrintedWord> textWords(const QString& pdf, QSizeF* paper, int* pages)
{
    // With -bbox, pdftotext writes HTML to standard output ("-"). It holds a <page width height>
    // tag per page and a <word xMin yMin xMax yMax> tag per word, all in points.
    const QString html = QString::fromUtf8(toolOutput("pdftotext", {"-bbox", pdf, "-"}));
    static const QRegularExpression pageTag(R"re(<page width="([\d.]+)" height="([\d.]+)">)re");
    static const QRegularExpression wordTag(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    QList<PrintedWord> words;
    *pages = 0;
    // Splitting on "<page " leaves the document head as the first piece, which mid(1) drops. The
    // prefix is put back so pageTag can match. paper ends as the last page's size, which is fine
    // here because every page is A4.
    for (const QString& page : html.split("<page ").mid(1)) {
        ++*pages;
        const auto size = pageTag.match("<page " + page);
        *paper = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
        for (auto it = wordTag.globalMatch(page); it.hasNext();) {
            const auto w = it.next();
            // The box is built from the word's top-left and bottom-right corners.
            words.append({w.captured(5), *pages,
                          QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                                 QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()))});
        }
    }
    return words;
}

// Each page as it shows, one pixel a point.
QList<QImage> shownPages(const QString& pdf, const QString& folder)
{
    // At 72 dpi one pixel is one point, so pixel positions compare directly with the margins in
    // points. -gray writes one PGM per page, named page-N.
    toolOutput("pdftoppm", {"-r", "72", "-gray", pdf, folder + "/page"});
    QList<QImage> pages;
    // pdftoppm pads the page numbers to the same width, so sorting by name keeps page order.
    QStringList files = QDir(folder).entryList({"page-*.pgm"}, QDir::Files, QDir::Name);
    for (const QString& file : files)
        pages.append(QImage(folder + "/" + file).convertToFormat(QImage::Format_Grayscale8));
    return pages;
}

TEST(PrintRTF, PrintsEveryLineOncePageByPageInsideTheMargins)
{
    // Paragraphs of unique words, some long enough to wrap, in two sizes and
    // weights: several pages of A4.
    QTextEdit box;
    QTextCursor cursor(box.document());
    QStringList written;
    // 160 paragraphs: every 7th is 14 pt and the rest 10 pt, and every 3rd is bold. Every 5th
    // holds 40 words and wraps, the others 4. That is 32 × 40 + 128 × 4 = 1792 words.
    for (int paragraph = 0; paragraph < 160; ++paragraph) {
        QTextCharFormat format;
        format.setFontPointSize(paragraph % 7 == 0 ? 14 : 10);
        format.setFontWeight(paragraph % 3 == 0 ? QFont::Bold : QFont::Normal);
        if (paragraph > 0)
            cursor.insertBlock();
        QStringList words;
        for (int word = 0; word < (paragraph % 5 == 0 ? 40 : 4); ++word)
            words << QString("w%1x%2").arg(paragraph, 3, 10, QChar('0')).arg(word, 2, 10, QChar('0'));
        cursor.insertText(words.join(' '), format);
        written << words;
    }

    QTemporaryDir dir;
    const QString pdf = dir.filePath("text.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // The order is left 72, top 54, right 36, bottom 90 points.
    const QMarginsF margins(72, 54, 36, 90); // all different: a swapped side shows
    QString error;
    ASSERT_TRUE(Form7::PrintRTF(box, printer, margins, &error)) << error.toStdString();

    QSizeF paper;
    int pages = 0;
    const QList<PrintedWord> words = textWords(pdf, &paper, &pages);
    EXPECT_GE(pages, 3);
    // A4 is about 595 × 842 points, so the text area runs from x 72 to about 559 and from y 54 to
    // about 752.
    const QRectF inside = QRectF(QPointF(0, 0), paper).marginsRemoved(margins);
    constexpr qreal Slack = 1.0; // rounding of the PDF's font boxes

    // Nothing shows outside the margins, and every page shows text.
    const QList<QImage> shown = shownPages(pdf, dir.path());
    ASSERT_EQ(shown.size(), pages);
    // The text area is grown by the slack and rounded out to whole pixels.
    const QRect inked = inside.adjusted(-Slack, -Slack, Slack, Slack).toAlignedRect();
    for (int page = 0; page < pages; ++page) {
        int outside = 0;
        int within = 0;
        const QImage& image = shown[page];
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // A grey level under 200 counts as ink. Any ink outside the area fails its page.
                if (qGray(image.pixel(x, y)) < 200)
                    ++(inked.contains(x, y) ? within : outside);
            }
        }
        EXPECT_EQ(outside, 0) << "page " << page + 1;
        EXPECT_GT(within, 0) << "page " << page + 1;
    }

    // The words inside the margins (the rest is clipped away): every word
    // once, in order, so every line is on exactly one page.
    QStringList printed;
    int lastPage = 1;
    QList<qreal> lowest(pages + 1, 0);
    QRectF used;
    for (const PrintedWord& word : words) {
        // Words outside the area were clipped away on the page and do not count.
        if (!inside.adjusted(-Slack, -Slack, Slack, Slack).contains(word.box))
            continue;
        printed << word.text;
        // Pages never go backwards, so no line comes back on an earlier page.
        EXPECT_GE(word.page, lastPage) << word.text.toStdString();
        lastPage = word.page;
        // The lowest word bottom on each page. The list is indexed by the 1-based page, hence
        // pages + 1 entries.
        lowest[word.page] = qMax(lowest[word.page], word.box.bottom());
        used = used.isNull() ? word.box : used.united(word.box);
    }
    EXPECT_EQ(printed, written);
    // The last page holding a word is the last page of the PDF.
    EXPECT_EQ(lastPage, pages); // no empty page at the end
    // The text reaches the margins: it starts at the top left and wraps at the right.
    EXPECT_NEAR(used.left(), inside.left(), Slack);
    EXPECT_LT(used.top() - inside.top(), 8);
    // A right edge within 60 points of the margin shows lines wrap at the text area's width, not
    // at some narrower width.
    EXPECT_GT(used.right(), inside.right() - 60);
    // Each page but the last is filled down to its bottom margin, less than a line short.
    for (int page = 1; page < pages; ++page)
        EXPECT_LT(inside.bottom() - lowest[page], 30) << "page " << page;
}

TEST(PrintRTF, MarginsThatLeaveNoRoomAreRefused)
{
    QTextEdit box("text");
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("text.pdf"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    // 300 + 300 = 600 points is wider than the page's 595, and 500 + 400 = 900 points is taller
    // than its 842.
    for (const QMarginsF& margins : {QMarginsF(300, 0, 300, 0), QMarginsF(0, 500, 0, 400)}) {
        QString error;
        EXPECT_FALSE(Form7::PrintRTF(box, printer, margins, &error));
        EXPECT_EQ(error, "the margins leave no room on the page");
    }
    // The refusal comes before anything is written, so no PDF file is created.
    EXPECT_FALSE(QFile::exists(dir.filePath("text.pdf")));
}

} // namespace
