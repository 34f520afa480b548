/*
 * Checks the options window on its own, with no database server, through a fixture that logs in as
 * Administrator with 42 rights characters all set. Each test opens Form2 over a temporary registry
 * and a scratch installation. It checks the window's defaults, how the rights string shapes tabs
 * and controls, and the handlers that ticks and typing raise. It also covers the colour buttons,
 * through a colour chooser the test replaces, and leaving the window. Message boxes are read back
 * through MessageBox::shown, and answers are scripted before the press that asks.
 */
#include "reports/options/BackupTask.h"
#include "reports/options/Form2.h"
#include "reports/options/ReportColours.h"
#include "reports/options/SystemPage.h"
#include "support/LayoutCheck.h"
#include "support/ReportsWindows.h"
#include "support/ScratchInstallation.h"
#include "support/TempRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

using namespace Reports;

// The options window without a database server: its controls, rights,
// locking, check boxes, colours, backup buttons and leaving it.
namespace {

// Only the opening of the single message about unread lists; tests compare with startsWith because
// the text goes on after this.
const QString UnreadListsOpening = QStringLiteral(
    "Could not be read from the database: the site count, the extension list, the address book, the user accounts, "
    "the user groups and the extension groups.");

class OptionsWindow : public NoServerWindowTest {
protected:
    // The base SetUp runs before the installation is made, and 42 '1' characters grant every right
    // the window checks.
    void SetUp() override
    {
        NoServerWindowTest::SetUp();
        m_installation = std::make_unique<ScratchInstallation>();
        m_session.LoggedInUser = "Administrator";
        m_session.AccessRights = Rights(QString(42, '1'));
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of SetUp: the base first, then the scratch
        // installation.
        NoServerWindowTest::TearDown();
        m_installation.reset();
    }

    Form2* open() { return show<Form2>(); }
    static void press(QWidget* window, const char* name) { child<QPushButton>(window, name)->click(); }
    // Shapes and lines show their colour as the Window role of their palette, so this is what the
    // colour buttons change.
    static QColor fill(QWidget* window, const QString& name)
    {
        return child(window, name)->palette().color(QPalette::Window);
    }

    // Product values set by tests go to this temporary registry, and the window reads them when
    // opened.
    TempRegistry m_registry;
    std::unique_ptr<ScratchInstallation> m_installation;
};

TEST_F(OptionsWindow, HasEveryControlUnderItsName)
{
    Form2* options = open();
    const char* names[] = {
        "SSTab1", "Command1", "Command4", "Frame7", "Frame28", "Label1", "Frame1", "Label2", "Label3", "Label4",
        "Command42", "Label41", "Text20", "Label42", "Text21", "Frame27", "Check9", "Combo2", "Combo3", "Combo4",
        "Combo5", "Combo6", "Frame26", "Check8", "Label32", "Label33", "Label31", "Text14", "Frame25", "Check7",
        "Label29", "Text7", "Label30", "Text13", "Frame24", "Label15", "Text2", "Label16", "Text3", "Label17", "Text4",
        "Label18", "Text5", "Label28", "Text6", "Check6", "Check5", "Command49", "Command50", "Frame5", "ListView2",
        "Command9", "Command10", "Command11", "Command14", "Frame16", "ListView6", "Command32", "Command33",
        "Command34", "Frame6", "Frame17", "Combo1", "List3", "List2", "Frame2", "ListView1", "Command2", "Command3",
        "Command5", "Command6", "Frame3", "Frame4", "Frame8", "Command19", "Command20", "Command21", "Command22",
        "Frame18", "ListView3", "Frame19", "ListView4", "Frame9", "Frame10", "Text16", "Command25", "Frame21", "Text1",
        "Command45", "Frame13", "ListView5", "Frame14", "Command26", "Command27", "Command28", "Command29",
        "Command53", "Frame11", "Check1", "Check2", "Check10", "Frame12", "Option4", "Option5", "Check11", "Frame20",
        "Combo7", "Option9", "Option10", "Option11", "Option12", "Option13", "Option14", "Frame22", "Check3",
        "Label21", "Frame23", "Command47", "Command48", "Check4", "Frame29", "Text22", "Frame30", "Text23",
        "Command43", "Command46", "Command51", "Command54", "Command38", "Command39", "Command40", "Command41",
        "Command37", "Label43", "Option1", "Option2", "Option3", "Command44", "Command52", "Shape1", "Shape2",
        "Image6", "Line2", "Line3", "Line22", "Line23", "CommonDialog2", "List1", "Label40", "Label39"};
    for (const char* name : names)
        EXPECT_NE(child(options, name), nullptr) << name;
    for (const QString& line : ReportColours::divideLines())
        EXPECT_NE(child(options, line), nullptr) << line.toStdString();
    // These controls must start hidden, and the next list must start disabled, before any right or
    // tick acts on them.
    for (const char* hidden : {"Frame7", "Frame28", "Frame6", "Frame17", "Frame3", "Frame4", "Frame9", "Frame14",
                               "Command14", "Command53", "Check4"})
        EXPECT_TRUE(child(options, hidden)->isHidden()) << hidden;
    for (const char* disabled : {"Command5", "Command6", "Command10", "Command11", "Command27", "Command28",
                                 "Command33", "Command34", "Command49", "Command50", "Text7", "Text13"})
        EXPECT_FALSE(child(options, disabled)->isEnabled()) << disabled;
    auto* tabs = child<QTabWidget>(options, "SSTab1");
    // The eight pages are checked by index in the rights tests, and tab 6 must carry the "System"
    // caption.
    ASSERT_EQ(tabs->count(), 8);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabText(6), "System");
    // Without a server no list can be read: said once, the lists shown empty.
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_TRUE(MessageBox::shown()[0].text.startsWith(UnreadListsOpening)) << MessageBox::shown()[0].text.toStdString();
    EXPECT_EQ(MessageBox::shown()[0].title, "Orvane Reports");
    for (const char* list : {"ListView1", "ListView2", "ListView3", "ListView5", "ListView6"})
        EXPECT_EQ(child<QTreeWidget>(options, list)->topLevelItemCount(), 0) << list;
}

TEST_F(OptionsWindow, GroupsTabToolTips)
{
    Form2* options = open();
    // Each row pairs a Groups tab control's object name with the tooltip it must carry.
    const struct {
        const char* name;
        const char* toolTip;
    } cases[] = {
        {"ListView3", "Click to select a group"},
        {"ListView4", "Click to select group members"},
        {"Command19", "Click to add a group"},
        {"Command20", "Click to add a group member"},
        {"Command21", "Click to delete selected group"},
        {"Command22", "Click to delete selected group member"},
        {"Command23", "Click to save changes"},
        {"Command24", "Click to cancel changes"},
        {"Text15", "Enter an extension number"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(child(options, c.name)->toolTip(), c.toolTip) << c.name;
}

TEST_F(OptionsWindow, RightsShapeTheTabsAndControls)
{
    // The 32-character default of a new account: nothing from 33 on.
    m_session.AccessRights = Rights(QString(32, '1'));
    Form2* options = open();
    auto* tabs = child<QTabWidget>(options, "SSTab1");
    for (int tab = 0; tab < 8; ++tab)
        EXPECT_TRUE(tabs->isTabEnabled(tab)) << tab;
    for (const char* hidden : {"Frame13", "Command26", "Command51", "Frame11", "Frame29", "Command37", "Command41"})
        EXPECT_TRUE(child(options, hidden)->isHidden()) << hidden;
    EXPECT_FALSE(child(options, "Frame30")->isHidden()); // governed by no right
    EXPECT_TRUE(child(options, "List3")->isEnabled());
    unloadAll();

    // Site data (16) only: tabs 0, 4, 6 and 7, no saving.
    QString rights(42, '0');
    // Index 15 is right 16, Site data. Only its tabs open, and Command1's right is absent, so the
    // button is hidden.
    rights[15] = '1';
    m_session.AccessRights = Rights(rights);
    options = open();
    tabs = child<QTabWidget>(options, "SSTab1");
    for (int tab = 0; tab < 8; ++tab)
        EXPECT_EQ(tabs->isTabEnabled(tab), tab == 0 || tab == 4 || tab == 6 || tab == 7) << tab;
    EXPECT_TRUE(child(options, "Command1")->isHidden());
    EXPECT_FALSE(child(options, "Combo1")->isEnabled());
    EXPECT_TRUE(child(options, "Frame10")->isHidden());
    // A hidden button is not the only guard: its handler asks again.
    child<QPushButton>(options, "Command1")->click();
    EXPECT_TRUE(Forms::isLoaded("Form2"));
    EXPECT_EQ(m_registry.productValue("TimeOpen"), "");
    unloadAll();

    // No right of the window: no tab to open.
    m_session.AccessRights = Rights(QString(42, '0'));
    options = open();
    // With every right absent, SSTab1 itself is not visible.
    EXPECT_FALSE(child(options, "SSTab1")->isVisible());
}

TEST_F(OptionsWindow, LockAndUnlock)
{
    const QStringList locked = {"ListView1", "Command1", "Command2", "Command3", "Command4", "Command5",
                                "Command6", "Text1", "Text2", "Text3", "Text4", "Text5",
                                "Text6", "Text7", "Text13", "Text14"};
    Form2* options = open();
    // Every listed control is disabled by Lock and enabled again by Unlock.
    options->LockOptionsControls();
    for (const QString& name : locked)
        EXPECT_FALSE(child(options, name)->isEnabled()) << name.toStdString();
    options->UnlockOptionsControls();
    for (const QString& name : locked)
        EXPECT_TRUE(child(options, name)->isEnabled()) << name.toStdString();
    // Unlock enables Text7 without looking at the proxy tick.
    EXPECT_FALSE(child<QCheckBox>(options, "Check7")->isChecked()); // Text7 enabled all the same
}

TEST_F(OptionsWindow, CheckBoxesOfTheLoadRaiseTheirHandlers)
{
    // Ticks set while loading raise their handlers. That is why the LostCalls message comes before
    // the unread-lists message, and why UseProxy enables Text7 and Text13 at open.
    m_registry.setProductValue("LostCalls", "1");
    m_registry.setProductValue("UseProxy", "1");
    Form2* options = open();
    // The tick's message, then the lists that could not be read without a server.
    ASSERT_EQ(MessageBox::shown().size(), 2);
    EXPECT_EQ(MessageBox::shown().front().text, SystemPage::LostCallsOnMessage);
    EXPECT_EQ(MessageBox::shown().front().title, "Orvane Reports");
    EXPECT_TRUE(MessageBox::shown()[1].text.startsWith(UnreadListsOpening));
    EXPECT_TRUE(child(options, "Text7")->isEnabled());
    EXPECT_TRUE(child(options, "Text13")->isEnabled());
    // ListenFeed is not stored, so Check8 loads unticked and Text14 stays disabled until the click
    // below.
    EXPECT_FALSE(child(options, "Text14")->isEnabled());

    child<QCheckBox>(options, "Check8")->click();
    EXPECT_TRUE(child(options, "Text14")->isEnabled());
    child<QCheckBox>(options, "Check7")->click();
    EXPECT_FALSE(child(options, "Text7")->isEnabled());
    child<QCheckBox>(options, "Check1")->click();
    EXPECT_EQ(MessageBox::shown().last().text, SystemPage::LostCallsOffMessage);

    child<QCheckBox>(options, "Check3")->click();
    EXPECT_EQ(MessageBox::shown().last().text, SystemPage::DebugLoggingMessage);
    EXPECT_EQ(MessageBox::shown().last().title, "Debug Logging");
    EXPECT_TRUE(child<QCheckBox>(options, "Check3")->isChecked());
    const int boxes = MessageBox::shown().size();
    // Only ticking Check3 shows the Debug Logging message, so the count of boxes must not grow on
    // the untick.
    child<QCheckBox>(options, "Check3")->click(); // unticking asks nothing
    EXPECT_EQ(MessageBox::shown().size(), boxes);
}

TEST_F(OptionsWindow, TestButtonsNeedServerAndPort)
{
    Form2* options = open();
    auto* server = child<QLineEdit>(options, "Text2");
    auto* port = child<QLineEdit>(options, "Text3");
    server->setText("mail.local");
    // Both test buttons need both boxes filled: a server alone leaves Command49 disabled, and
    // clearing the server disables Command50 again.
    EXPECT_FALSE(child(options, "Command49")->isEnabled());
    port->setText("25");
    EXPECT_TRUE(child(options, "Command49")->isEnabled());
    EXPECT_TRUE(child(options, "Command50")->isEnabled());
    server->clear();
    EXPECT_FALSE(child(options, "Command50")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(options, "Text5")->echoMode(), QLineEdit::Password);
}

TEST_F(OptionsWindow, ColourButtonsAndRestoreDefaults)
{
    m_registry.setProductValue("rptTC", "010020030");
    Form2* options = open();
    // A colour is stored as three three-digit channels, so "010020030" loads as red 10, green 20,
    // blue 30.
    EXPECT_EQ(fill(options, "Shape2"), QColor(10, 20, 30));
    QColor next;
    // The chooser is replaced for the rest of the test; each press returns whatever next holds at
    // that moment.
    options->setColourChooser([&next](const QColor&) { return next; });

    next = QColor(9, 99, 199);
    press(options, "Command40");
    for (const QString& line : ReportColours::divideLines())
        EXPECT_EQ(fill(options, line), next) << line.toStdString();
    // Pure black is treated like a cancel, so Line21 keeps the colour from the press before.
    next = QColor(0, 0, 0); // black is never applied
    press(options, "Command40");
    EXPECT_EQ(fill(options, "Line21"), QColor(9, 99, 199));
    // An invalid QColor stands for a cancelled chooser, and Line2 keeps its loaded colour (180, 3,
    // 0).
    next = QColor(); // cancelled
    press(options, "Command39");
    EXPECT_EQ(fill(options, "Line2"), QColor(180, 3, 0));
    next = QColor(255, 0, 10);
    press(options, "Command38");
    EXPECT_EQ(fill(options, "Shape2"), next);

    // Command37 puts back the four default colours, which the next lines list.
    press(options, "Command37");
    EXPECT_EQ(fill(options, "Shape2"), QColor(2, 1, 118));
    EXPECT_EQ(fill(options, "Line2"), QColor(180, 3, 0));
    EXPECT_EQ(fill(options, "Line21"), QColor(254, 254, 170));
    EXPECT_EQ(fill(options, "Line3"), QColor(162, 196, 91));

    // Leaving without saving keeps the stored colour.
    press(options, "Command4");
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form2"));
    EXPECT_EQ(m_registry.productValue("rptTC"), "010020030");
}

TEST_F(OptionsWindow, ExitWithoutSavingAsksOnlyAfterListChanges)
{
    Form2* options = open();
    // Setting the flag directly stands in for a change to one of the lists, which is what makes
    // Exit ask.
    options->SettingsChanged = true;
    MessageBox::scriptAnswer(MessageBox::Result::No);
    press(options, "Command4");
    // Answering No keeps the window; Yes closes it and shows Form1.
    EXPECT_TRUE(Forms::isLoaded("Form2"));
    EXPECT_EQ(MessageBox::shown().last().title, "Settings Changed");
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    press(options, "Command4");
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form2"));
    EXPECT_TRUE(isShown("Form1"));
}

// Enable and Disable only set the box; Save acts on the box once.
TEST_F(OptionsWindow, EnableAndDisableDecideTheTaskAtSave)
{
    // The box is toggled by each press and acted on once by Save. For example, "EDE" on an
    // existing task ends ticked and keeps the task, while "DE" without a task ends ticked and
    // creates one.
    const struct {
        const char* presses; // E Enable, D Disable
        bool before;         // a task exists when the window opens
        bool after;
    } cases[] = {
        {"", false, false},
        {"", true, true},
        {"E", false, true},
        {"ED", false, false},
        {"DE", false, true},
        {"D", true, false},
        {"EDE", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.presses) + (c.before ? " with a task" : " without a task"));
        QString error;
        if (c.before) {
            ASSERT_TRUE(Tasks::create(BackupTask::wanted(), &error)) << error.toStdString();
        }
        Form2* options = open();
        // Check4 shows at open whether the task exists.
        EXPECT_EQ(child<QCheckBox>(options, "Check4")->isChecked(), c.before);
        for (const char* p = c.presses; *p; ++p)
            press(options, *p == 'E' ? "Command47" : "Command48");
        press(options, "Command1");
        // No database: the save reports the audit row and keeps the window.
        EXPECT_TRUE(Forms::isLoaded("Form2"));
        EXPECT_EQ(MessageBox::shown().last().title, "Save Settings");
        EXPECT_EQ(BackupTask::exists(), c.after);
        unloadAll();
        // Each case ends by unloading the window and removing the task, so the next case starts
        // with no task unless it creates one.
        Tasks::remove(BackupTask::Name);
        MessageBox::clearScript();
    }
}

// Each header click reverses the list's order, on every list of the window.
TEST_F(OptionsWindow, HeaderClicksReverseEveryList)
{
    Form2* options = open();
    for (const char* name : {"ListView1", "ListView2", "ListView3", "ListView4", "ListView5", "ListView6"}) {
        SCOPED_TRACE(name);
        auto* list = child<QTreeWidget>(options, name);
        list->clear();
        // The three names go in unsorted, so any sort on the first column changes their order.
        for (const char* text : {"Bob", "Ann", "Cat"})
            list->addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
        const auto firstColumn = [list] {
            QStringList texts;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                texts << list->topLevelItem(i)->text(0);
            return texts;
        };
        // Emitting the header's signal directly runs the window's sort handler without needing a
        // click position.
        emit list->header()->sectionClicked(0);
        const QStringList once = firstColumn();
        emit list->header()->sectionClicked(0);
        const QStringList twice = firstColumn();
        // Either direction is accepted for the first click; only the reversal on the second click
        // is required.
        EXPECT_TRUE(once == QStringList({"Ann", "Bob", "Cat"}) || once == QStringList({"Cat", "Bob", "Ann"}))
            << once.join(',').toStdString();
        QStringList reversed = once;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(twice, reversed);
    }
}

TEST_F(OptionsWindow, ScreenshotsOfTheEightTabs)
{
    // These values and the COMM.DAT reply table give the tabs content to lay out.
    m_registry.setProductValue("LostCalls", "0");
    m_registry.setProductValue("SMTPServer", "mail.example.com");
    m_registry.setProductValue("SMTPPort", "25");
    m_installation->writeCollectorFile("COMM.DAT", "LOGIN:,admin\r\nPASSWORD:,secret\r\n");
    Form2* options = open();
    // The window must be active before its layout is checked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(options));
    auto* tabs = child<QTabWidget>(options, "SSTab1");
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        settle();
        // Each page is checked under its own name, form2-tab0 to form2-tab7.
        EXPECT_TRUE(LayoutCheck::soundLayout(options, QStringLiteral("form2-tab%1").arg(tab)));
    }
}

} // namespace
