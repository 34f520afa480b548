/*
 * Tests the archive window, Form9, with no database server behind it. The fixture replaces the
 * window's file chooser with a queue of scripted answers. Tests click named child controls by
 * object name and read back enabled flags, texts and the titles of message boxes shown. They check
 * the controls at load, month lists that follow the fixed clock, the enabling done by each option
 * button, Browse filling the location and name, runs refused before they start, and a run whose
 * connection fails. TearDown clears the chooser and the clock, so each test starts from the
 * defaults.
 */
#include "reports/backup/Form9.h"

#include "platform/Clock.h"
#include "support/EventWait.h"
#include "support/ReportsWindows.h"
#include "support/Screenshot.h"
#include "support/TempRegistry.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>

#include <deque>

using namespace Reports;

// The archive window without a database: its controls at load, the option
// buttons' enabling, Browse, the refusals before a run, and a run whose
// connection cannot be opened.
namespace {

class ArchiveWindow : public NoServerWindowTest {
protected:
    // The base SetUp runs first so the session exists before its access rights are set; tests that
    // need other rights overwrite them after showing the window.
    void SetUp() override
    {
        NoServerWindowTest::SetUp();
        m_session.AccessRights = Rights("001");
        // The chooser pops the oldest queued answer. With nothing queued it returns an empty
        // string, which the window treats as a cancel.
        Form9::setFileChooser([this](QWidget*) {
            if (m_answers.empty())
                return QString();
            const QString answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
    }
    // The chooser lambda captures this, so it is cleared before the fixture goes away; the clock
    // is reset so a fixed time does not leak into the next test.
    void TearDown() override
    {
        Form9::setFileChooser({});
        Clock::reset();
        NoServerWindowTest::TearDown();
    }

    static void click(QWidget* window, const char* name)
    {
        // Clicks 6,6 pixels from the widget's top-left corner rather than at its centre.
        QTest::mouseClick(child(window, name), Qt::LeftButton, {}, QPoint(6, 6));
    }
    // The dialog's answers in order; an empty one is a cancel.
    void browse(QWidget* window, const QString& answer)
    {
        // The answer is queued before the click because the chooser is called during the click on
        // Browse (Command2).
        m_answers.push_back(answer);
        click(window, "Command2");
    }
    // Which of these controls are enabled, as "1"/"0".
    static QString enabled(QWidget* window, const QStringList& names)
    {
        // One character per name, in the order given; for example, three names with only the
        // middle one disabled give "101".
        QString flags;
        for (const QString& name : names)
            flags += child(window, name)->isEnabled() ? '1' : '0';
        return flags;
    }
    static QString text(QWidget* window, const char* name) { return child<QLineEdit>(window, name)->text(); }
    static QStringList titles()
    {
        // Titles come back in the order the boxes were shown, so a test can check both the count
        // and the sequence of boxes.
        QStringList texts;
        for (const MessageBox::Shown& box : MessageBox::shown())
            texts << box.title;
        return texts;
    }
    // A year and To File with a browsed location.
    void chooseYearToFile(Form9* form, const QString& path)
    {
        // Option1 enables the year box and Option3 enables Browse, so the order of these steps
        // matters: typing or browsing first would go to a disabled control.
        click(form, "Option1");
        QTest::keyClicks(child(form, "Text3"), "2006");
        click(form, "Option3");
        browse(form, path);
    }

    // First in, first out: browse() pushes to the back and the chooser takes from the front.
    std::deque<QString> m_answers;
    TempRegistry m_registry;
};

// The order here fixes the meaning of each position in the six-character flag strings the tests
// compare against.
const QStringList Inputs = {"Text3", "Combo1", "Combo2", "Text1", "Text2", "Command2"};

TEST_F(ArchiveWindow, OpensWithItsControlsAndNothingChosen)
{
    // With the clock fixed in 2015, the month lists end at 12/2020, the later of 2020 and the
    // current year: 19 years of 12 months gives the 228 items checked below.
    Clock::setFixed(QDateTime(QDate(2015, 6, 1), QTime(9, 0)));
    Form9* form = show<Form9>();
    EXPECT_EQ(form->windowTitle(), "Orvane Reports Tool - Archive Data");
    const struct {
        const char* name;
        const char* caption;
        const char* toolTip;
    } captions[] = {
        {"Option1", "Entire Year", ""},
        {"Option2", "Selected Months", ""},
        {"Option4", "To Database", ""},
        {"Option3", "To File", ""},
        {"Command2", "Browse", "Browse"},
        {"Command3", "BEGIN ARCHIVE", "Click here to begin archiving"},
        {"Command1", "Close", "Click here to close"},
    };
    for (const auto& c : captions) {
        auto* button = child<QAbstractButton>(form, c.name);
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->text(), c.caption);
        EXPECT_EQ(button->toolTip(), c.toolTip);
        if (auto* option = qobject_cast<QRadioButton*>(button)) {
            EXPECT_FALSE(option->isChecked()) << c.name;
        }
    }
    const struct {
        const char* name;
        const char* text;
    } labels[] = {
        {"Label2", "This section allows you to archive data from the call data listings."},
        {"Label7", "Year must be entered in full format: i.e. 2006 etc"},
        {"Label9", "Between:"},
        {"Label6", "And"},
        {"Label4", "Archive Name:"},
        {"Label5", "Archive Location:"},
        {"Label11", "Please Wait"},
        {"Label10", "Your archive is currently being prepared and saved to disk"},
        {"Label8", ""},
    };
    for (const auto& l : labels) {
        ASSERT_NE(child<QLabel>(form, l.name), nullptr) << l.name;
        EXPECT_EQ(child<QLabel>(form, l.name)->text(), l.text);
    }
    EXPECT_TRUE(child<QLabel>(form, "Label3")->text().startsWith("IMPORTANT! - Because the archive tool"));
    EXPECT_EQ(child<QWidget>(form, "Frame1")->property("title").toString(), "Archive");
    EXPECT_EQ(child(form, "Text3")->toolTip(), "Enter year to archive");
    EXPECT_EQ(child(form, "Text1")->toolTip(), "Enter a name for the archive file");
    EXPECT_EQ(child(form, "Text2")->toolTip(), "Location of archive file");
    // All six inputs stay disabled until an option button is chosen.
    EXPECT_EQ(enabled(form, Inputs), "000000");
    // The two label flags are the 0s: "Archive Name:" and "Archive Location:" start disabled,
    // while the four options and the run and close buttons start enabled.
    EXPECT_EQ(enabled(form, {"Option1", "Option2", "Option3", "Option4", "Label4", "Label5", "Command3", "Command1"}),
              "11110011");
    EXPECT_TRUE(child<QLineEdit>(form, "Text1")->isReadOnly());
    EXPECT_TRUE(child<QLineEdit>(form, "Text2")->isReadOnly());
    EXPECT_FALSE(child(form, "Frame2")->isVisible());
    EXPECT_EQ(child<QProgressBar>(form, "ProgressBar1")->minimum(), 0);

    for (const char* name : {"Combo1", "Combo2"}) {
        auto* list = child<QComboBox>(form, name);
        EXPECT_FALSE(list->isEditable());
        ASSERT_EQ(list->count(), 228) << name;
        EXPECT_EQ(list->itemText(0), "01/2002");
        EXPECT_EQ(list->itemText(227), "12/2020");
        // Index -1 means no month is selected at load.
        EXPECT_EQ(list->currentIndex(), -1);
    }
    // The year box takes no fifth character.
    click(form, "Option1");
    // Five characters are typed, but only the first four are kept.
    QTest::keyClicks(child(form, "Text3"), "20061");
    EXPECT_EQ(text(form, "Text3"), "2006");
    saveScreenshot(form, "Form9");
}

TEST_F(ArchiveWindow, MonthListsRunToDecemberOfTheCurrentYear)
{
    // In 2031 the lists run past 2020 to 12/2031: (2031 − 2002 + 1) × 12 = 360 items, with item
    // 227 still 12/2020.
    Clock::setFixed(QDateTime(QDate(2031, 2, 3), QTime(9, 0)));
    Form9* form = show<Form9>();
    for (const char* name : {"Combo1", "Combo2"}) {
        auto* list = child<QComboBox>(form, name);
        ASSERT_EQ(list->count(), 360);
        EXPECT_EQ(list->itemText(227), "12/2020");
        EXPECT_EQ(list->itemText(list->count() - 1), "12/2031");
    }
}

// Each click's effect on the year box, the month lists, the name and
// location boxes and Browse.
TEST_F(ArchiveWindow, OptionButtonsEnableTheirInputs)
{
    Form9* form = show<Form9>();
    const struct {
        const char* click;
        const char* inputs; // Text3 Combo1 Combo2 Text1 Text2 Command2
    } steps[] = {
        {"Option1", "100000"},
        {"Option2", "011000"},
        {"Option3", "011111"},
        {"Option4", "011000"},
        {"Option1", "100000"},
        {"Option3", "100111"},
    };
    for (const auto& step : steps) {
        click(form, step.click);
        EXPECT_EQ(enabled(form, Inputs), step.inputs) << "after " << step.click;
    }
    // The two pairs are separate groups.
    EXPECT_TRUE(child<QRadioButton>(form, "Option1")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(form, "Option3")->isChecked());

    // To File after To Database brings the boxes back with their texts.
    browse(form, "/srv/archives/Jan06");
    click(form, "Option4");
    click(form, "Option3");
    EXPECT_EQ(text(form, "Text2"), "/srv/archives/Jan06.ovf");
    EXPECT_EQ(text(form, "Text1"), "Jan06");
    EXPECT_EQ(enabled(form, {"Text1", "Text2", "Command2"}), "111");
}

TEST_F(ArchiveWindow, BrowseFillsTheLocationAndNameBoxes)
{
    Form9* form = show<Form9>();
    // To File is chosen first because Browse is disabled until then.
    click(form, "Option3");
    const struct {
        const char* answer; // empty: cancelled
        const char* location;
        const char* name;
    } steps[] = {
        {"", ".ovf", ""}, // a first cancel
        {"/data/Jan06", "/data/Jan06.ovf", "Jan06"},
        {"", "/data/Jan06.ovf", "Jan06"}, // a later cancel puts back the choice
        {"/data/Jan06.ovf", "/data/Jan06.ovf", "Jan06.ovf"},
        {"/data/Jan06.OVF", "/data/Jan06.OVF.ovf", "Jan06.OVF"},
    };
    for (const auto& step : steps) {
        browse(form, step.answer);
        EXPECT_EQ(text(form, "Text2"), step.location) << step.answer;
        EXPECT_EQ(text(form, "Text1"), step.name) << step.answer;
    }
}

// Runs that are refused before anything starts: declined, a first Browse
// cancelled, an existing archive file, no right to archive.
TEST_F(ArchiveWindow, RefusedRunsChangeNothing)
{
    // An empty file named Jan06.ovf is created so that one case can browse to a path that already
    // exists.
    QTemporaryDir target;
    const QString existing = QDir(target.path()).filePath("Jan06.ovf");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        const char* what;
        QString browsed;
        QString rights;
        QList<MessageBox::Result> answers;
        QStringList titles;
    } cases[] = {
        {"declined", existing + ".new", "001", {MessageBox::Result::No}, {"Archive"}},
        {"first Browse cancelled", "", "001", {MessageBox::Result::Yes}, {"Archive"}},
        {"existing file", existing, "001", {MessageBox::Result::Yes}, {"Archive", "Archive"}},
        {"no right", existing + ".new", "110111", {}, {"Archive"}},
    };
    for (const auto& c : cases) {
        Form9* form = show<Form9>();
        // Rights are set after the window is shown, so the check against them happens when BEGIN
        // ARCHIVE is clicked.
        m_session.AccessRights = Rights(c.rights);
        chooseYearToFile(form, c.browsed);
        // Any leftover scripted answers are cleared so that each case consumes only its own.
        MessageBox::clearScript();
        for (MessageBox::Result answer : c.answers)
            MessageBox::scriptAnswer(answer);
        click(form, "Command3");
        EXPECT_FALSE(form->isArchiving()) << c.what;
        EXPECT_FALSE(child(form, "Frame2")->isVisible()) << c.what;
        EXPECT_EQ(titles(), c.titles) << c.what;
        EXPECT_EQ(text(form, "Text3"), "2006") << c.what;
        if (QLatin1String(c.what) == QLatin1String("existing file")) {
            EXPECT_EQ(MessageBox::shown().last().text,
                      "The archive file " + existing + " already exists. Please choose a new name.");
        }
        if (QLatin1String(c.what) == QLatin1String("no right")) {
            EXPECT_EQ(MessageBox::shown().last().text, Form9::NoRightText);
        } else {
            EXPECT_EQ(MessageBox::shown().first().text, ArchiveCalls::ConfirmText);
        }
        // Every window is unloaded so the next case starts with a fresh Form9.
        unloadAll();
    }
}

// A run whose connection cannot be opened says so, resets the window and
// writes no log row; the window can be closed again afterwards.
TEST_F(ArchiveWindow, ARunThatCannotConnectSaysSoAndResets)
{
    Form9* form = show<Form9>();
    click(form, "Option2");
    // Indexes 0 and 5 select 01/2002 through 06/2002.
    child<QComboBox>(form, "Combo1")->setCurrentIndex(0);
    child<QComboBox>(form, "Combo2")->setCurrentIndex(5);
    click(form, "Option4");
    // The Yes answers the confirmation; the run then starts on its own and is not blocked by a
    // box.
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    click(form, "Command3");
    EXPECT_TRUE(form->isArchiving());
    EXPECT_TRUE(child(form, "Frame2")->isVisible());
    // The run ends asynchronously; up to 30 seconds are allowed for the failed connection to be
    // reported.
    ASSERT_TRUE(waitUntil([form] { return !form->isArchiving(); }, 30000));
    // Two boxes in all: the confirmation and the failure, which is shown with the Critical icon.
    ASSERT_EQ(titles(), QStringList({"Archive", "Archive"}));
    EXPECT_TRUE(MessageBox::shown().last().text.startsWith("The archive stopped: "));
    EXPECT_TRUE(MessageBox::shown().last().text.endsWith("Calls archived: 0."));
    EXPECT_EQ(MessageBox::shown().last().icon, MessageBox::Icon::Critical);
    EXPECT_FALSE(child(form, "Frame2")->isVisible());
    // The reset clears the month option but keeps the destination option checked, disables every
    // input, and leaves the month lists' selections in place.
    EXPECT_FALSE(child<QRadioButton>(form, "Option2")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(form, "Option4")->isChecked());
    EXPECT_EQ(enabled(form, Inputs), "000000");
    EXPECT_EQ(child<QComboBox>(form, "Combo2")->currentText(), "06/2002");
    click(form, "Command1");
    // The close is let to finish before checking that Form9 is unloaded and Form1 is back on
    // screen.
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form9"));
    EXPECT_TRUE(isShown("Form1"));
}

} // namespace
