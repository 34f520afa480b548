/*
 * Drives the start-up window Form5 one step at a time with its timer stopped. It also checks the
 * settings window Form11, which appears when no server address is set, and how the command-line
 * text chooses between interactive, backup and scheduled-report modes. Before each test, SetUp
 * writes a server address, a database type and a default SQL password into a temporary registry
 * for the steps to read. Message boxes are read back through MessageBox::shown, giving their text,
 * title and icon, and ExitCode values give the result of the runs without windows.
 */
#include "reports/shell/CommandLineRun.h"
#include "reports/shell/Form11.h"
#include "reports/shell/Form5.h"
#include "reports/shell/StartMode.h"
#include "reports/shell/StartupSteps.h"
#include "reports/scheduled/ScheduledRun.h"
#include "support/ReportsWindows.h"
#include "support/EventWait.h"
#include "support/StderrCapture.h"
#include "support/TempRegistry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Reports;

// The start-up window's steps, the settings-required window and the
// argument forms of the command line.
namespace {

class Startup : public ReportsWindowTest {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        // These settings feed the start-up steps. An empty DBIP makes Form11 take over, and
        // DefaultSQLPass is the password the first test expects in SQLPass.
        m_reg.setProductValue("DBIP", "127.0.0.1");
        m_reg.setProductValue("DBType", "1");
        m_reg.setProductValue("DefaultSQLPass", "fallbackpw");
    }

    // Creates the start-up window with its timer stopped, to step it by hand.
    Form5* splash()
    {
        Form5* form = show<Form5>();
        // With Timer1 stopped, only explicit tick() calls advance the steps, so each test can
        // inspect the window between steps.
        form->findChild<QTimer*>("Timer1")->stop();
        return form;
    }

    static QString text(QWidget* window, const char* name) { return window->findChild<QLabel*>(name)->text(); }

    TempRegistry m_reg;
};

TEST_F(Startup, StepsLeadToTheLogin)
{
    Form5* form = splash();
    // Showing the window writes the program's version into the registry and into Label2, while the
    // stored SQL user stays unset.
    EXPECT_EQ(m_reg.productValue("Version", "Reports"), "1.16.0");
    EXPECT_EQ(text(form, "Label2"), "Version: 1.16.0");
    EXPECT_EQ(SQLUser, "ORVUSER");
    EXPECT_EQ(SQLPass, "fallbackpw");
    EXPECT_TRUE(m_reg.productValue("SQLUser").isEmpty()); // the registry is not changed

    form->tick(); // the first tick only moves to step 1
    EXPECT_TRUE(text(form, "Label3").isEmpty());
    const struct {
        const char* text;
        const char* image;
    } steps[] = {
        {"Loading Preferences...", "Image2"},
        {"Reading Reports...", "Image3"},
        {"Testing DB Connection...", "Image4"},
        {"Checking Folder Structure...", "Image5"},
    };
    // Ticks two to five each show one step's text and make that step's image visible, in this
    // order.
    for (const auto& s : steps) {
        form->tick();
        EXPECT_EQ(text(form, "Label3"), s.text);
        EXPECT_TRUE(form->findChild<QLabel*>(s.image)->isVisible()) << s.image;
    }
    // The preferences and folder steps have filled the session by now: the reports location is the
    // test folder and the documents location is its Company Docs subfolder.
    EXPECT_EQ(m_session.ReportsLocation, folder());
    EXPECT_EQ(m_session.DocsLocation, folder() + "/Company Docs");
    EXPECT_EQ(m_session.Currency, "£");
    // The sixth tick opens the login window Form6, which is left as the only loaded window, with
    // no message box.
    form->tick();
    settle();
    EXPECT_EQ(Forms::loaded(), QStringList{"Form6"});
    EXPECT_TRUE(Forms::find("Form6")->isVisible());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(Startup, RunsByItsOwnTimer)
{
    Form5* form = show<Form5>();
    form->setStepInterval(1);
    EXPECT_TRUE(waitUntil([] { return Forms::isLoaded("Form6"); }));
}

TEST_F(Startup, EachMissingFolderGivesAMessageAndTheProgramEnds)
{
    // Two folders are missing at once: the reports location names a folder that does not exist,
    // and Company Docs is removed. The folder step shows one box for each.
    m_reg.setProductValue("ReportsLocation", folder() + "/elsewhere");
    ASSERT_TRUE(QDir(folder()).rmdir("Company Docs"));
    Form5* form = splash();
    // Five ticks reach the folder check, since the first tick only moves to step 1.
    for (int i = 0; i < 5; ++i)
        form->tick();
    settle();
    ASSERT_EQ(MessageBox::shown().size(), 2);
    for (const MessageBox::Shown& box : MessageBox::shown()) {
        EXPECT_EQ(box.text, StartupSteps::ReinstallMessage);
        EXPECT_EQ(box.title, "Orvane Reports");
        EXPECT_EQ(box.icon, MessageBox::Icon::Critical);
    }
    // After the messages, every window is unloaded and the program ends once.
    EXPECT_TRUE(Forms::loaded().isEmpty());
    EXPECT_EQ(m_lastUnloaded, 1);
}

// A reports folder named in the settings that has no "Reports" folder: the
// box keeps its text, and standard error names the folder and what it lacks.
TEST_F(Startup, AMissingFolderIsNamedOnStandardError)
{
    // The folder exists but has no Reports subfolder, so exactly one folder is missing.
    const QString custom = folder() + "/custom reports";
    ASSERT_TRUE(QDir().mkpath(custom));
    m_reg.setProductValue("ReportsLocation", custom);
    Form5* form = splash();
    // Captures standard error from here on, so only what the steps write is checked.
    StderrCapture capture;
    for (int i = 0; i < 5; ++i)
        form->tick();
    settle();
    const QString written = QString::fromStdString(capture.text());
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().at(0).text, StartupSteps::ReinstallMessage);
    EXPECT_TRUE(written.contains("Orvane Reports: " + StartupSteps::ReinstallMessage
                                 + " Missing folder: " + custom + "/Reports (the folder " + custom
                                 + " has no \"Reports\" in it)"))
        << written.toStdString();
    // The missing folder is named once, not once per tick or per message.
    EXPECT_EQ(written.count("Missing folder"), 1);
}

TEST_F(Startup, NoServerAddressAsksForItThenLogsIn)
{
    // An empty server address makes the fourth tick open Form11 instead of going on to the folder
    // step.
    m_reg.setProductValue("DBIP", "");
    Form5* form = splash();
    for (int i = 0; i < 4; ++i)
        form->tick();
    settle();
    ASSERT_EQ(Forms::loaded(), QStringList{"Form11"});
    QWidget* settings = Forms::find("Form11");
    auto* text1 = settings->findChild<QLineEdit*>("Text1");
    auto* test = settings->findChild<QPushButton*>("Command2");
    auto* save = settings->findChild<QPushButton*>("Command4");
    auto* result = settings->findChild<QLabel*>("Label3");

    QTest::mouseClick(test, Qt::LeftButton); // an empty box
    EXPECT_EQ(result->text(), "FAILED!");
    EXPECT_EQ(result->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Save stays disabled until a test has passed.
    EXPECT_FALSE(save->isEnabled());

    QTest::keyClicks(text1, "255.255.255.2550"); // the sixteenth character is not taken
    EXPECT_EQ(text1->text(), "255.255.255.255");
    QTest::mouseClick(test, Qt::LeftButton);
    EXPECT_EQ(result->text(), "PASSED!");
    EXPECT_EQ(result->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    ASSERT_TRUE(save->isEnabled());

    text1->clear();
    QTest::keyClicks(text1, "10.9.8.7 "); // edited after the test: saved as it stands
    QTest::mouseClick(save, Qt::LeftButton);
    settle();
    // The text is stored unchanged, trailing space included, both in the registry and in DBIP, and
    // then the login window opens.
    EXPECT_EQ(m_reg.productValue("DBIP"), "10.9.8.7 ");
    EXPECT_EQ(DBIP, "10.9.8.7 ");
    EXPECT_EQ(Forms::loaded(), QStringList{"Form6"});
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(Startup, SettingsRequiredExitLeavesTheAddressEmpty)
{
    // Exit on Form11 ends the program without saving the typed address, so the registry keeps the
    // value SetUp wrote.
    QWidget* settings = show<Form11>();
    QTest::keyClicks(settings->findChild<QLineEdit*>("Text1"), "10.0.0.1");
    QTest::mouseClick(settings->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(Forms::loaded().isEmpty());
    EXPECT_EQ(m_lastUnloaded, 1);
    EXPECT_EQ(m_reg.productValue("DBIP"), "127.0.0.1");
}

TEST(StartMode, ArgumentForms)
{
    using Kind = StartMode::Kind;
    // The backup word must match exactly, with or without quotes around it; another case, a
    // trailing space or a leading slash gives Nothing. A task path needs the lower-case .ovr
    // ending, may arrive split over several arguments and loses its quotes.
    const struct {
        QStringList arguments;
        Kind kind;
        const char* taskPath;
    } cases[] = {
        {{"orvane_reports"}, Kind::Interactive, ""},
        {{"orvane_reports", "Backup"}, Kind::Backup, ""},
        {{"orvane_reports", "\"Backup\""}, Kind::Backup, ""},
        {{"orvane_reports", "backup"}, Kind::Nothing, ""},
        {{"orvane_reports", "Backup "}, Kind::Nothing, ""},
        {{"orvane_reports", "/Backup"}, Kind::Nothing, ""},
        {{"orvane_reports", "\"/opt/orvane/Reports/Reports/Scheduled/Daily calls.ovr\""},
         Kind::ScheduledReport,
         "/opt/orvane/Reports/Reports/Scheduled/Daily calls.ovr"},
        {{"orvane_reports", "/opt/Scheduled/Daily", "calls.ovr"}, Kind::ScheduledReport, "/opt/Scheduled/Daily calls.ovr"},
        {{"orvane_reports", "", "", "Task.ovr"}, Kind::ScheduledReport, "Task.ovr"},
        {{"orvane_reports", "Task.OVR"}, Kind::Nothing, ""},
        {{"orvane_reports", "\"Task.ovr\" "}, Kind::Nothing, ""},
    };
    for (const auto& c : cases) {
        // Only the text argumentText builds from the list reaches decideStartMode, so split
        // arguments are judged as one text; for example, "/opt/Scheduled/Daily" and "calls.ovr"
        // give one path with a space.
        const StartMode mode = decideStartMode(argumentText(c.arguments));
        EXPECT_EQ(mode.kind, c.kind) << c.arguments.join('|').toStdString();
        EXPECT_EQ(mode.taskPath, c.taskPath) << c.arguments.join('|').toStdString();
    }
}

TEST_F(Startup, ArgumentModesWithoutWindows)
{
    // An argument that names neither mode: nothing happens and the program is
    // done. A task file that cannot be read: the run says so and fails rather
    // than reporting a report that never ran.
    const struct {
        const char* argument;
        int exitCode;
        QStringList messages;
    } cases[] = {
        {"Something else", ExitCode::Done, {}},
        {"\"Daily.ovr\"", ExitCode::ScheduledReportFailed, {"The task file Daily.ovr cannot be read."}},
        {"/opt/Scheduled/Daily calls.ovr", ExitCode::ScheduledReportFailed, {"The task file /opt/Scheduled/Daily calls.ovr cannot be read."}},
    };
    for (const auto& c : cases) {
        // Clears the recorded boxes, so each row sees only the boxes of its own run.
        MessageBox::clearScript();
        EXPECT_EQ(runWithoutWindows(c.argument), c.exitCode) << c.argument;
        QStringList messages;
        for (const MessageBox::Shown& box : MessageBox::shown())
            messages << box.text;
        EXPECT_EQ(messages, c.messages) << c.argument;
    }
    MessageBox::clearScript();
    m_reg.setProductValue("DBIP", "");
    // With no server address, the backup run stops with NoServerAddress before writing
    // Automated_Backup.ovb and shows one message.
    EXPECT_EQ(runWithoutWindows("Backup"), ExitCode::NoServerAddress);
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath("Automated_Backup.ovb")));
    EXPECT_TRUE(Forms::loaded().isEmpty());
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().at(0).text, NoServerAddressMessage);
}

} // namespace
