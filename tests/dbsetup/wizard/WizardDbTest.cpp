/*
 * Runs the ready, installation, finish and upgrade pages against real database servers, with one
 * instance of each test for each server type in TestDatabase::ServerTypes. SetUp fills
 * SetupChoices as the earlier pages would leave them, so each test can start at the ready page
 * Form8. install() then clicks Next and follows the installation page Form9 until it closes,
 * leaving Form10 on success or none on failure. Tests check registry values, scheduled tasks, the
 * message boxes shown, the progress bar and what a failure message may reveal. A separate
 * connection named wizard_check is used to look into or prepare the server.
 */
#include "dbsetup/CommandLine.h"
#include "dbsetup/DatabaseCreation.h"
#include "dbsetup/DatabaseScript.h"
#include "dbsetup/InstallationRun.h"
#include "dbsetup/wizard/Form10.h"
#include "dbsetup/wizard/Form11.h"
#include "dbsetup/wizard/Form8.h"
#include "dbsetup/wizard/Form9.h"
#include "platform/Tasks.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/Screenshot.h"
#include "support/SetupDatabase.h"
#include "support/TestDatabase.h"
#include "support/WizardPages.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QSet>

using namespace DbSetup;

namespace {

using SetupDatabase::fixtureSecrets;

// The installation and upgrade pages against the shared test servers; each
// case leaves a database as the test servers' start makes it.
class WizardDb : public WizardPagesTest, public ::testing::WithParamInterface<QString> {
protected:
    // The base fixture builds its installation from the same fixture secrets that SetUp writes
    // into the registry.
    WizardDb()
        : WizardPagesTest(fixtureSecrets()) { }

    void SetUp() override
    {
        // Stops here if this case's server is not available, before the base fixture sets anything
        // up.
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        WizardPagesTest::SetUp();
        // Choices as Form4 to Form12 would leave them: CommMethod 1 is the IP link, so SwitchIP
        // and SwitchPort apply.
        SetupChoices& c = wizardChoices();
        c.DBType = server();
        c.DBIP = "127.0.0.1";
        c.AdminUser = TestDatabase::adminUser(GetParam());
        c.AdminPass = TestDatabase::adminPassword(GetParam());
        c.CommMethod = 1;
        c.SwitchIP = "10.9.8.7";
        c.SwitchPort = "1752";
        c.SystemCode = "1";
        c.SwitchMapping = "Mitel 3300";
        c.SQLUser = "ORVUSER";
        // The daily password equals the fixture's DefaultSQLPass, and the loop below puts that
        // value in the registry too, so the wizard's default account and these choices agree.
        c.SQLPass = TestDatabase::fixtureValue("DefaultSQLPass");
        for (const auto& [name, value] : fixtureSecrets())
            m_install.registry().setProductValue(name, value);
    }

    void TearDown() override
    {
        // The base teardown runs first, then the check connection is closed, and then the database
        // is rebuilt for the next case.
        WizardPagesTest::TearDown();
        Database::closeConnection("wizard_check");
        SetupDatabase::recreate(GetParam());
    }

    // Maps the parameter's type string to its server kind through SqlDialect.
    SqlDialect::Server server() const { return SqlDialect::forType(GetParam())->server(); }

    // The installation may create its database: the shared MariaDB one is
    // replaced at the prompt, the PostgreSQL one dropped first.
    void makeRoomForANewDatabase()
    {
        if (GetParam() == "1") {
            MessageBox::scriptAnswer(MessageBox::Result::Yes); // replace the shared database
            return;
        }
        // Connects to the postgres maintenance database, since PostgreSQL cannot drop the database
        // a session is using. WITH (FORCE) ends any other session still in orvane.
        SetupChoices admin = SetupDatabase::adminChoices(GetParam());
        ASSERT_TRUE(Database::openConnection(adminConnectionString(admin, "postgres"), "wizard_check"));
        Recordset rs("wizard_check");
        ASSERT_TRUE(rs.execute("DROP DATABASE IF EXISTS orvane WITH (FORCE)")) << rs.lastError().toStdString();
        Database::closeConnection("wizard_check");
    }

    // Runs the ready page's Next and waits (bounded) for the installation page to go.
    QSet<int> install()
    {
        Form8* ready = Forms::Show<Form8>();
        // Command1 is Next on the ready page; clicking it opens Form9 and starts the run.
        click(ready, "Command1");
        Form9* running = page<Form9>();
        EXPECT_NE(running, nullptr);
        // Returns an empty set if the installation page never opened; the EXPECT above has already
        // recorded the failure.
        if (!running)
            return {};
        // While the run works, its Next and Command3 buttons are hidden.
        EXPECT_FALSE(running->findChild<QWidget*>("Command1")->isVisible());
        EXPECT_FALSE(running->findChild<QWidget*>("Command3")->isVisible());
        QSet<int> lamps;
        bool shot = false;
        // Polls for up to 120000 ms and records each lit lamp. It saves one screenshot the first
        // time a lamp past 0 is lit, and ends once Form9 has closed.
        const bool ended = QTest::qWaitFor([&] {
            if (Form9* form = page<Form9>()) {
                lamps.insert(form->litLamp());
                if (!shot && form->litLamp() > 0) {
                    saveScreenshot(form, "Form9");
                    shot = true;
                }
                return false;
            }
            return true;
        },
                                           120000);
        EXPECT_TRUE(ended) << "the installation page is still open";
        // The distinct lamp numbers seen; two or more mean the lamp moved during the run.
        return lamps;
    }
};

TEST_P(WizardDb, TheInstallationPageRunsTheInstallationToTheFinishPage)
{
    if (GetParam() == "1")
        MessageBox::scriptAnswer(MessageBox::Result::Yes); // the shared database is there already
    // The machine was installed before: what was set since stays, what the pages ask is written.
    const QList<QPair<QString, QString>> setSince = {
        {"FeedOn", "1"}, {"SMTPServer", "127.0.0.1"}, {"SMTPPass", "Mail-Secret-4"}, {"Lang", "1036"}, {"rptTC", "255000000"}};
    // Values set by hand after an earlier installation that the pages do not ask about; they must
    // survive the run.
    for (const auto& [name, text] : setSince)
        m_install.registry().setProductValue(name, text);
    m_install.registry().setProductValue("SwitchIP", "10.1.1.1");
    const QSet<int> lamps = install();
    for (const auto& [name, text] : setSince)
        EXPECT_EQ(m_install.registry().productValue(name), text) << name.toStdString();
    EXPECT_EQ(m_install.registry().productValue("SwitchIP"), "10.9.8.7");
    if (GetParam() == "3") {
        // An existing PostgreSQL database stops the run with its message.
        EXPECT_EQ(page<Form10>(), nullptr);
        // Exit status 1 and exactly one message box, which carries the creation error.
        EXPECT_EQ(wizardExitStatus(), 1);
        ASSERT_EQ(MessageBox::shown().size(), 1);
        EXPECT_TRUE(MessageBox::shown().at(0).text.startsWith("The database was not created: "))
            << MessageBox::shown().at(0).text.toStdString();
        EXPECT_EQ(MessageBox::shown().at(0).title, "Orvane Suite - Database Setup");
        // The Processor task exists even though the run stopped at the database.
        EXPECT_TRUE(Tasks::exists("Orvane Processor"));
        return;
    }
    // On failure, prints the last message shown, which usually says why the finish page is
    // missing.
    ASSERT_NE(page<Form10>(), nullptr) << (MessageBox::shown().isEmpty() ? "" : MessageBox::shown().last().text.toStdString());
    EXPECT_EQ(wizardExitStatus(), 0);
    // No service manager here (the pid-file backend): the wizard says what was not done.
    ASSERT_FALSE(MessageBox::shown().isEmpty());
    EXPECT_EQ(MessageBox::shown().last().text, collectorStartText(m_install.root()));
    EXPECT_EQ(MessageBox::shown().last().icon, MessageBox::Icon::Information);
    EXPECT_GE(lamps.size(), 2) << "the lamp moves while the installation works";
    EXPECT_EQ(m_install.registry().productValue("DBType"), "1");
    EXPECT_TRUE(Tasks::exists("Orvane Importer"));
    // Logs in as ORVUSER with the fixture password, proving the daily login works, and reads the
    // switch address stored in tblsite.
    ASSERT_TRUE(Database::openConnection(ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER",
                                                                      TestDatabase::fixtureValue("DefaultSQLPass")),
                                         "wizard_check"));
    Recordset rs("wizard_check");
    ASSERT_TRUE(rs.open("SELECT * FROM tblsite"));
    EXPECT_EQ(rs.field("SwitchIP"), "10.9.8.7");
    // Next on the finish page closes every form of the wizard.
    click(page<Form10>(), "Command1");
    EXPECT_TRUE(Forms::loaded().isEmpty());
}

// "Use a different account" with a login the server does not know: the
// installation ends on its failure message, naming the login, not its password.
TEST_P(WizardDb, ADailyLoginThatCannotLogInEndsTheWizard)
{
    wizardChoices().SQLUser = "orv_nologin";
    wizardChoices().SQLPass = "Daily-Secret-9";
    // Stops this test if the helper's own ASSERT failed, because a database left in place would
    // change the outcome.
    ASSERT_NO_FATAL_FAILURE(makeRoomForANewDatabase());
    // The lamps do not matter here; only the page the run ends on and its message do.
    install();
    EXPECT_EQ(page<Form10>(), nullptr);
    EXPECT_EQ(wizardExitStatus(), 1);
    ASSERT_FALSE(MessageBox::shown().isEmpty());
    const MessageBox::Shown failure = MessageBox::shown().last();
    EXPECT_TRUE(failure.text.startsWith("The daily login orv_nologin cannot use the Orvane database: "))
        << failure.text.toStdString();
    // The message names the login but must never carry its password.
    EXPECT_FALSE(failure.text.contains("Daily-Secret-9"));
    EXPECT_EQ(failure.icon, MessageBox::Icon::Critical);
}

// The installation page fills its progress bar, one step a line of the
// creation script, and still ends on the finish page.
TEST_P(WizardDb, TheInstallationPageShowsTheScriptsProgress)
{
    ASSERT_NO_FATAL_FAILURE(makeRoomForANewDatabase());
    QString error;
    // Reads the same creation script the run uses for this server; its line count is the progress
    // bar's expected maximum.
    const std::optional<QStringList> script =
        readScriptFromData(QDir(m_install.root()).filePath("Data.dat"), server(), &error);
    ASSERT_TRUE(script) << error.toStdString();

    click(Forms::Show<Form8>(), "Command1");
    // The QPointer turns null when Form9 and its bar are deleted, which is what ends the wait
    // below.
    QPointer<QProgressBar> bar = page<Form9>() ? page<Form9>()->findChild<QProgressBar*>("ProgressBar1") : nullptr;
    ASSERT_NE(bar, nullptr);
    int maximum = 0;
    int last = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        if (!bar)
            return true;
        // The page's texts and pictures are drawn as they are while it
        // installs, not greyed out.
        for (const QLabel* shown : bar->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(shown->isEnabled()) << shown->objectName().toStdString();
        // The value may stay the same between polls but never drop; last and maximum keep the
        // final state for after the wait.
        EXPECT_GE(bar->value(), last) << "the bar never goes back";
        last = bar->value();
        maximum = bar->maximum();
        return false;
    },
                                120000));
    EXPECT_EQ(maximum, script->size());
    // Only a bar filled to its maximum counts as a full run.
    EXPECT_EQ(last, maximum);
    ASSERT_NE(page<Form10>(), nullptr) << (MessageBox::shown().isEmpty() ? "" : MessageBox::shown().last().text.toStdString());
    EXPECT_EQ(wizardExitStatus(), 0);
}

TEST_P(WizardDb, AFailedUpgradeSaysWhyAndEndsTheWizard)
{
    m_install.registry().setProductValue("DBType", GetParam());
    m_install.registry().setProductValue("DBIP", "127.0.0.1");
    // A daily password the server will not accept for ORVANE, so the upgrade's login fails.
    m_install.registry().setProductValue("DefaultSQLPass", "Not-The-ORVANE-Password");
    Form11* upgrade = Forms::Show<Form11>();
    // Option1 selects the upgrade itself rather than a new installation.
    click(upgrade, "Option1");
    click(upgrade, "Command1");
    // Waits up to 60000 ms for the upgrade page to close on its own after the failure.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page<Form11>() == nullptr; }, 60000));
    EXPECT_EQ(page<Form10>(), nullptr);
    EXPECT_EQ(wizardExitStatus(), 1);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    // The one message names the ORVANE login but not the wrong password that was tried.
    EXPECT_TRUE(MessageBox::shown().at(0).text.contains("login ORVANE")) << MessageBox::shown().at(0).text.toStdString();
    EXPECT_FALSE(MessageBox::shown().at(0).text.contains("Not-The-ORVANE-Password"));
}

// Names each instance after its server through serverName, instead of an index.
INSTANTIATE_TEST_SUITE_P(Servers, WizardDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
