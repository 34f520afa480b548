/*
 * Runs the headless installation end to end against each shared test server and checks what it
 * leaves behind. Each run gets parsed command-line arguments and an admin password passed through
 * the environment. The checks cover the registry values, the collector service, the daily tasks
 * and the database. The fixture keeps message boxes scripted so prompts are answered from a queue,
 * and opens separate admin connections to make and drop test logins. TearDown closes the check
 * connection, drops those logins while the server is up and recreates the database. Each test is
 * instantiated once per entry of TestDatabase::ServerTypes.
 */
#include "dbsetup/HeadlessSetup.h"

#include "dbsetup/DatabaseCreation.h"
#include "dbsetup/InstallationRun.h"
#include "platform/MessageBox.h"
#include "platform/Services.h"
#include "platform/Tasks.h"
#include "shared/CollectorService.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/CuttingRelay.h"
#include "support/OpeningStatements.h"
#include "support/RelayedWindows.h"
#include "support/SetupDatabase.h"
#include "support/TestDatabase.h"
#include "support/TestInstallation.h"

#include <gtest/gtest.h>

using namespace DbSetup;

namespace {

// Registry values holding secrets; the first test expects each to equal the fixture's value after
// installing, so the installation neither replaces nor loses any of them.
const QStringList SecretNames = {"DefaultSQLPass", "Default3PTPass", "DefaultAdminPass", "CipherKey"};

// Exit status and captured standard output and error of one headless run; status stays -1 when the
// arguments fail to parse.
struct RunOutput {
    int status = -1;
    QString out;
    QString err;
};

// The headless installation of the suite on the shared test servers; each
// case leaves a database as the test servers' start makes it.
class InstallationRunDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        // Prompts are answered from a script, cleared here so answers queued by one case never
        // carry into the next.
        MessageBox::setMode(MessageBox::Mode::Scripted);
        MessageBox::clearScript();
    }

    void TearDown() override
    {
        // The check connection is closed first so no session of the test is left open when the
        // database is recreated.
        Database::closeConnection("install_check");
        // Logins are dropped only when the server answers, since asAdmin records a failure for
        // every connection it cannot open.
        if (TestDatabase::serverUp(GetParam()))
            dropLogins();
        SetupDatabase::recreate(GetParam());
    }

    // The logins of these tests, made and dropped as the server's administrator.
    static inline const QStringList Logins = {"callstaff", "orv_noread", "orv_nologin"};

    // Opens its own admin connection to the server's system database (mysql for parameter 1,
    // postgres otherwise). It runs every statement even after one fails and reports each failure
    // to gtest. It returns true only if all succeeded.
    bool asAdmin(const QStringList& statements)
    {
        const QString database = GetParam() == "1" ? "mysql" : "postgres";
        QString why;
        if (!Database::openConnection(adminConnectionString(SetupDatabase::adminChoices(GetParam()), database),
                                      "install_admin", &why)) {
            ADD_FAILURE() << why.toStdString();
            return false;
        }
        bool ok = true;
        {
            Recordset rs("install_admin");
            for (const QString& sql : statements) {
                if (!rs.execute(sql)) {
                    ADD_FAILURE() << sql.toStdString() << ": " << rs.lastError().toStdString();
                    ok = false;
                }
            }
        }
        Database::closeConnection("install_admin");
        return ok;
    }

    // A login with the password; rights "data" reads and writes every table
    // of the product database, "none" reaches the database but reads no table.
    bool makeLogin(const QString& name, const QString& password, const QString& rights)
    {
        // The password is quoted by the dialect's literal rule, so quotes inside it cannot break
        // the statement.
        const QString secret = SqlDialect(SqlDialect::forType(GetParam())->server()).literal(password);
        QStringList sql;
        if (GetParam() == "1") {
            // The MySQL-style branch makes the account for both '%' and 'localhost', the same pair
            // dropLogins removes. Rights other than data grant only INSERT, so such a login
            // connects but can select from no table.
            for (const char* host : {"%", "localhost"}) {
                const QString account = QString("'%1'@'%2'").arg(name, host);
                sql << QString("CREATE USER %1 IDENTIFIED BY %2").arg(account, secret)
                    << (rights == "data" ? QString("GRANT SELECT, INSERT, UPDATE, DELETE ON ORVANE.* TO %1")
                                         : QString("GRANT INSERT ON ORVANE.* TO %1"))
                           .arg(account);
            }
        } else {
            // In the PostgreSQL-style branch, rights other than data add no grant, so the role can
            // log in but has no table rights beyond the defaults.
            sql << QString("CREATE ROLE %1 LOGIN PASSWORD %2").arg(name, secret);
            if (rights == "data")
                sql << QString("GRANT pg_read_all_data, pg_write_all_data TO %1").arg(name);
        }
        return asAdmin(sql);
    }

    void dropLogins()
    {
        QStringList sql;
        for (const QString& name : Logins) {
            if (GetParam() == "1")
                sql << QString("DROP USER IF EXISTS '%1'@'%', '%1'@'localhost'").arg(name);
            else
                sql << QString("DROP ROLE IF EXISTS %1").arg(name);
        }
        // Failures are reported but change nothing; IF EXISTS keeps a login that a case never made
        // from failing the drop.
        asAdmin(sql);
    }

    QStringList installArguments(const QStringList& link, bool replace = true) const
    {
        QStringList arguments = {"--install", "--db-type", GetParam(), "--server", "127.0.0.1",
                                 "--admin-user", TestDatabase::adminUser(GetParam())};
        if (replace)
            arguments << "--replace-existing";
        return arguments + link;
    }

    // The admin password travels in ORVANE_ADMIN_PASS for the length of this call; an empty
    // adminPass means the server's real one. Output is gathered through text streams on the
    // result's strings and flushed before returning, or buffered text could be missing.
    RunOutput run(const QStringList& arguments, const QString& adminPass = {})
    {
        const ScopedEnv pass("ORVANE_ADMIN_PASS",
                             (adminPass.isEmpty() ? TestDatabase::adminPassword(GetParam()) : adminPass).toUtf8());
        QString error;
        const std::optional<SetupCommand> command = parseSetupCommand(arguments, m_install.root(), &error);
        EXPECT_TRUE(command) << error.toStdString();
        // The parse failure is already recorded above; the default RunOutput keeps status -1, so
        // the caller's status checks fail as well.
        if (!command)
            return {};
        RunOutput result;
        QTextStream out(&result.out);
        QTextStream err(&result.err);
        result.status = runHeadless(*command, m_install.root(), out, err);
        out.flush();
        err.flush();
        return result;
    }

    QString value(const QString& name, const QString& subKey = {}) { return m_install.registry().productValue(name, subKey); }

    // Uses the fixed connection name install_check, which the tests close after reading and
    // TearDown closes in any case.
    bool connectAs(const QString& user, const QString& password)
    {
        return Database::openConnection(ConnectionString::forProduct(GetParam(), "127.0.0.1", user, password),
                                        "install_check");
    }

    // Reads through install_check, so connectAs must have succeeded first; only the row with ID 1
    // is looked at.
    QString firstSite(const QString& column)
    {
        Recordset rs("install_check");
        EXPECT_TRUE(rs.open("SELECT * FROM tblsite WHERE ID = 1")) << rs.lastError().toStdString();
        return rs.field(column);
    }

    // Built with the fixture secrets, which the first test expects to find unchanged in the
    // registry after installing.
    TestInstallation m_install{SetupDatabase::fixtureSecrets()};
};

TEST_P(InstallationRunDb, InstallsEverythingAndARerunKeepsTheSettingsItDoesNotAsk)
{
    // An IP link with model 4 is where MITINT is written as 1; the rerun's model 1 turns it back
    // to 0.
    const QStringList ip = {"--switch-ip", "10.20.30.40", "--switch-port", "1752", "--model", "4"};
    const RunOutput first = run(installArguments(ip));
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    // No service manager here (the pid-file backend): it says what was not done.
    EXPECT_EQ(first.out, "Orvane is installed: settings and the daily tasks.\n" + collectorStartText(m_install.root()) + "\nThe Orvane database has been created.\n");

    for (const QString& name : SecretNames)
        EXPECT_EQ(value(name), TestDatabase::fixtureValue(name)) << name.toStdString();
    EXPECT_EQ(value("FeedOn"), "0");
    EXPECT_EQ(value("SwitchIP"), "10.20.30.40");
    EXPECT_EQ(value("MITINT"), "1");
    EXPECT_EQ(value("DBType"), GetParam());
    EXPECT_EQ(value("SQLUser"), "ORVUSER");
    EXPECT_EQ(value("SQLPass"), TestDatabase::fixtureValue("DefaultSQLPass"));
    EXPECT_EQ(value("ReportsLocation"), m_install.root("Reports"));
    EXPECT_EQ(value("Version", "Reports"), "1.14.0");

    QString error;
    // The service is only installed; nothing in the run starts it.
    EXPECT_EQ(Services::status(collectorService(m_install.root()), &error), Services::State::Stopped);
    EXPECT_TRUE(Tasks::exists("Orvane Processor"));
    EXPECT_TRUE(Tasks::exists("Orvane Importer"));

    // The default login connects only because the setup granted it row rights on the new database.
    ASSERT_TRUE(connectAs("ORVUSER", TestDatabase::fixtureValue("DefaultSQLPass")))
        << "the default login connects to the new database";
    EXPECT_EQ(firstSite("SwitchIP"), "10.20.30.40");
    EXPECT_EQ(firstSite("SystemCode"), "4");
    Database::closeConnection("install_check");

    // A rerun writes what it is asked (another link and model), keeps every
    // other setting and the secrets as they were set since, and meets the database.
    const QList<QPair<QString, QString>> setSince = {
        {"FeedOn", "1"}, {"SMTPServer", "127.0.0.1"}, {"SMTPPass", "Mail-Secret-4"}, {"SMTPAuth", "1"}, {"Lang", "1036"}, {"LostCalls", "1"}, {"DocsLocation", "/srv/company docs"}, {"DefaultAdminPass", "Changed-by-admin"}};
    // Settings changed as if by hand after installing; the rerun, run without --replace-existing,
    // must leave every one of them as set here.
    for (const auto& [name, text] : setSince)
        m_install.registry().setProductValue(name, text);
    // The removed task shows that a rerun creates missing tasks again.
    Tasks::remove("Orvane Importer");
    // Queues No for the existing-database prompt, which only the MySQL run shows.
    MessageBox::scriptAnswer(MessageBox::Result::No);
    const RunOutput again =
        run(installArguments({"--switch-ip", "10.20.30.41", "--switch-port", "1753", "--model", "1"}, false));
    for (const auto& [name, text] : setSince)
        EXPECT_EQ(value(name), text) << name.toStdString();
    EXPECT_EQ(value("SwitchIP"), "10.20.30.41");
    EXPECT_EQ(value("SwitchPort"), "1753");
    EXPECT_EQ(value("SystemCode"), "1");
    EXPECT_EQ(value("MITINT"), "0");
    EXPECT_TRUE(Tasks::exists("Orvane Importer"));
    // The servers part here. For parameter 1 the rerun finds the database, asks once and keeps it
    // with status 0. The other server fails creation with an error naming that the database exists
    // and shows no prompt. Settings and tasks are written in both cases before the database step.
    if (GetParam() == "1") {
        EXPECT_EQ(again.status, 0) << again.err.toStdString();
        ASSERT_EQ(MessageBox::shown().size(), 1);
        EXPECT_EQ(MessageBox::shown().at(0).title, DatabaseDetectedTitle);
        EXPECT_TRUE(again.out.contains("kept")) << again.out.toStdString();
    } else {
        EXPECT_EQ(again.status, 1);
        EXPECT_TRUE(again.err.startsWith("The database was not created: ")) << again.err.toStdString();
        EXPECT_TRUE(again.err.contains("exists")) << again.err.toStdString();
        EXPECT_TRUE(MessageBox::shown().isEmpty());
    }
}

TEST_P(InstallationRunDb, ASerialInstallationWithItsOwnLogin)
{
    ASSERT_TRUE(makeLogin("callstaff", "Own-pass-1", "data"));
    // The own login's password comes from ORVANE_SQL_PASS, not from the arguments, and ends up
    // stored as SQLPass.
    const ScopedEnv sqlPass("ORVANE_SQL_PASS", QByteArray("Own-pass-1"));
    // The serial link clears SwitchIP and writes CommMethod 2; model C writes MITINT 0 and the
    // site's SwitchMapping as Custom.
    const RunOutput result = run(installArguments({"--serial", "2,19200,E,7,2", "--model", "C", "--sql-user", "callstaff"}));
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(value("CommMethod"), "2");
    EXPECT_EQ(value("SwitchIP"), "");
    EXPECT_EQ(value("SwitchBaud"), "19200");
    EXPECT_EQ(value("MITINT"), "0");
    EXPECT_EQ(value("SQLUser"), "callstaff");
    EXPECT_EQ(value("SQLPass"), "Own-pass-1");
    // The site row is read over an admin connection.
    ASSERT_TRUE(connectAs(TestDatabase::adminUser(GetParam()), TestDatabase::adminPassword(GetParam())));
    EXPECT_EQ(firstSite("SwitchIP"), "");
    EXPECT_EQ(firstSite("SwitchMapping"), "Custom");
}

// A daily login of one's own that does not exist, or that cannot read the
// tables: the installation fails naming the login, never its password.
TEST_P(InstallationRunDb, ADailyLoginThatCannotReadTheTablesFailsTheInstallation)
{
    const struct {
        const char* login;
        const char* rights; // nullptr: no such login
    } cases[] = {{"orv_nologin", nullptr}, {"orv_noread", "none"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        // orv_nologin is never created, so connecting fails; orv_noread exists but cannot select
        // from the tables.
        if (c.rights) {
            ASSERT_TRUE(makeLogin(c.login, "Daily-Secret-9", c.rights));
        }
        const ScopedEnv sqlPass("ORVANE_SQL_PASS", QByteArray("Daily-Secret-9"));
        const RunOutput result = run(installArguments({"--switch-ip", "10.0.0.1", "--switch-port", "1752", "--model",
                                                       "1", "--sql-user", c.login}));
        // Nothing reaches standard output, yet SQLUser is already written, so the login check
        // fails after the settings step.
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        EXPECT_TRUE(result.err.startsWith(QString("The daily login %1 cannot use the Orvane database: ").arg(c.login)))
            << result.err.toStdString();
        // The error may name the login but must never carry its password.
        EXPECT_FALSE(result.err.contains("Daily-Secret-9"));
        EXPECT_EQ(value("SQLUser"), c.login);
    }
}

TEST_P(InstallationRunDb, ADatabaseFailureKeepsTheEarlierStepsAndSaysWhy)
{
    // A wrong admin password fails only the database step; the settings, the processor task and
    // the stopped collector service written before it remain.
    const RunOutput result = run(installArguments({"--switch-ip", "10.0.0.1", "--switch-port", "1752", "--model", "1"}),
                                 "Wrong-Admin-Pass");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.startsWith("The database was not created: ")) << result.err.toStdString();
    // The error must not repeat the admin password it was given.
    EXPECT_FALSE(result.err.contains("Wrong-Admin-Pass"));
    EXPECT_EQ(value("SwitchIP"), "10.0.0.1");
    EXPECT_EQ(value("DBType"), GetParam());
    EXPECT_TRUE(Tasks::exists("Orvane Processor"));
    QString error;
    EXPECT_EQ(Services::status(collectorService(m_install.root()), &error), Services::State::Stopped);
}

// A server that takes the connection but does not answer what the drivers
// send as it opens (held through a relay at the address the installation
// names): the run ends within the opening's limit, saying so, and keeps its
// earlier steps.
TEST_P(InstallationRunDb, AnOpeningTheServerDoesNotAnswerEndsTheRunWithItsSentence)
{
    // Sets the opening's time limit to 2 seconds for this scope, the figure the expected sentence
    // names.
    const ShortWindowLimits limits(2);
    CuttingRelay relay(GetParam(), "127.0.0.2");
    SetupChoices choices = SetupDatabase::adminChoices(GetParam());
    choices.DBIP = "127.0.0.2";
    ASSERT_FALSE(OpeningStatements::holdLast(relay, 1, adminConnectionString(choices)).isEmpty());
    QStringList arguments = installArguments({"--switch-ip", "10.0.0.1", "--switch-port", "1752", "--model", "1"});
    // Only the server address points to the relay; the admin user and password stay those of the
    // real server.
    arguments[arguments.indexOf("127.0.0.1")] = "127.0.0.2";
    const RunOutput result = run(arguments);
    // One cut: the relay held the opening once and the run then ended.
    EXPECT_EQ(relay.cuts(), 1);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.startsWith("The database was not created: ")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("The database server 127.0.0.2 did not answer within 2 seconds while the "
                                    "connection opened."))
        << result.err.toStdString();
    EXPECT_EQ(value("SwitchIP"), "10.0.0.1");
    EXPECT_TRUE(Tasks::exists("Orvane Processor"));
}

// Test instances are named by the server's name rather than the raw parameter.
INSTANTIATE_TEST_SUITE_P(Servers, InstallationRunDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
