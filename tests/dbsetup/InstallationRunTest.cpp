/*
 * Exercises the installation steps without a database server. registryDefaults turns SetupChoices
 * into an ordered list of settings, which WriteRegistryDefaults merges into the registry.
 * InstallCollectorService and CreateDailyTasks register the collector and the two nightly loaders.
 * collectorStartText tells the user how the collector gets started. The InstallationSteps fixture
 * gives each test its own TestInstallation whose registry, cron and unit folders the steps write
 * into. runHeadless with --start-collector proves the printed start command works.
 */
#include "dbsetup/InstallationRun.h"

#include "dbsetup/HeadlessSetup.h"
#include "dbsetup/RegistryDefaults.h"
#include "dbsetup/WizardChoices.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/Tasks.h"
#include "shared/CollectorService.h"
#include "shared/Settings.h"
#include "support/TestInstallation.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace DbSetup;

namespace {

// An IP link with model 4, MySQL and the default daily login; other tests copy it and change the
// link, model or server.
SetupChoices ipChoices()
{
    SetupChoices c;
    c.DBType = SqlDialect::Server::MySql;
    c.DBIP = "10.0.0.7";
    c.CommMethod = 1;
    c.SwitchIP = "192.168.1.20";
    c.SwitchPort = "1752";
    c.SystemCode = "4";
    c.SwitchMapping = "Mitel 5000";
    c.SQLUser = "ORVUSER";
    c.SQLPass = "quilfern";
    return c;
}

// Values 1 to 45 for an IP link, Mitel 5000, at the root /opt/Orvane Suite.
TEST(InstallationRun, SettingsAreWrittenAsTabled)
{
    // The root holds a space, so the folder values show it kept verbatim.
    const QString root = "/opt/Orvane Suite";
    const QList<SettingValue> expected = {
        {"", "FeedOn", "0"}, {"", "SwitchIP", "192.168.1.20"}, {"", "SwitchPort", "1752"}, {"", "SystemCode", "4"}, {"", "CommMethod", "1"}, {"", "SwitchComm", ""}, {"", "SwitchBaud", ""}, {"", "SwitchParity", ""}, {"", "SwitchBits", ""}, {"", "SwitchStop", ""}, {"", "LostCalls", "0"}, {"", "V1Reports", "1"}, {"", "Providers", "1"}, {"", "rptTC", "002001118"}, {"", "rptTHC", "180003000"}, {"", "rptTDC", "254254170"}, {"", "rptTBC", "162196091"}, {"", "Lang", "1033"}, {"", "SMTPAuth", "0"}, {"", "SMTPEmail", ""}, {"", "SMTPPass", ""}, {"", "SMTPPort", ""}, {"", "SMTPServer", ""}, {"", "SMTPSSL", ""}, {"", "SMTPUser", ""}, {"", "ProxyIP", ""}, {"", "ProxyPort", ""}, {"", "UseProxy", "0"}, {"", "CostCompute", "0"}, {"", "DebugLogging", "0"}, {"", "Importer", "0"}, {"", "SQLUser", "ORVUSER"}, {"", "SQLPass", "quilfern"}, {"", "Billing", "S"}, {"", "CollectDB", "0"}, {"", "DBIP", "10.0.0.7"}, {"", "ReportsLocation", "/opt/Orvane Suite/Reports"}, {"", "DocsLocation", "/opt/Orvane Suite/Reports/Company Docs"}, {"", "Set", "A"}, {"Collector", "Version", "1.14.0"}, {"Monitor", "Version", "1.14.0"}, {"Processor", "Version", "1.14.0"}, {"Reports", "Version", "1.14.0"}, {"Updates", "Version", "1.14.0"}, {"", "MITINT", "1"}};
    const QList<SettingValue> values = registryDefaults(ipChoices(), root);
    // The list is compared position by position, so order matters; a failure prints the one-based
    // index and the name.
    ASSERT_EQ(values.size(), expected.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].subKey, expected[i].subKey) << i + 1;
        EXPECT_EQ(values[i].name, expected[i].name) << i + 1;
        EXPECT_EQ(values[i].text, expected[i].text) << i + 1 << " " << values[i].name.toStdString();
    }
    // MySql is written as DBType 1; the serial test below expects 3 for PostgreSql.
    EXPECT_EQ(dbTypeSetting(ipChoices()).text, "1");
}

TEST(InstallationRun, SerialLinksAndOtherModelsWriteTheirBranch)
{
    struct Case {
        QString code;
        QString mitint;
    };
    // Of these models only 4 writes MITINT 1, and it does so on a serial link too.
    for (const Case& c : {Case{"1", "0"}, Case{"2", "0"}, Case{"3", "0"}, Case{"4", "1"}, Case{"C", "0"}}) {
        SetupChoices serial = ipChoices();
        serial.CommMethod = 2;
        serial.SwitchIP.clear();
        serial.SwitchPort.clear();
        serial.SwitchComm = "3";
        serial.SwitchBaud = "9600";
        serial.SwitchParity = "E";
        serial.SwitchBits = "7";
        // Stop bits 1.5 show the values are kept as text; joined in the order port, speed, parity,
        // bits, stop they read 39600E71.5.
        serial.SwitchStop = "1.5";
        serial.SystemCode = c.code;
        serial.DBType = SqlDialect::Server::PostgreSql;
        QHash<QString, QString> written;
        for (const SettingValue& v : registryDefaults(serial, "/srv/orvane"))
            written.insert(v.subKey + "/" + v.name, v.text);
        EXPECT_EQ(written.value("/MITINT"), c.mitint) << c.code.toStdString();
        EXPECT_EQ(written.value("/SystemCode"), c.code);
        EXPECT_EQ(written.value("/CommMethod"), "2");
        EXPECT_EQ(written.value("/SwitchIP"), "");
        // SwitchIP must be written with an empty value, not left absent.
        EXPECT_TRUE(written.contains("/SwitchIP"));
        EXPECT_EQ(written.value("/SwitchPort"), "");
        EXPECT_EQ(written.value("/SwitchComm") + written.value("/SwitchBaud") + written.value("/SwitchParity")
                      + written.value("/SwitchBits") + written.value("/SwitchStop"),
                  "39600E71.5");
        EXPECT_EQ(dbTypeSetting(serial).text, "3");
    }
}

class InstallationSteps : public ::testing::Test {
protected:
    // Each test gets its own installation, built with an empty secrets list.
    TestInstallation m_install{{}};
};

// A rerun on an installed machine writes what the setup asks for (the chosen
// link, the model and its framing, the server, the daily login) and every
// other value only where the settings lack it: the mail, the language, the
// colours, the link not chosen, the folders, the versions the programs wrote
// and the feed flag the collector set all stay. An empty stored value stays too.
TEST_F(InstallationSteps, ARerunWritesWhatItAsksAndKeepsEveryOtherSetting)
{
    const SetupChoices ip = ipChoices();
    SetupChoices serial = ip;
    // serial is the same choice moved to a serial link; the cases below expect its CommMethod 2
    // and SwitchBaud 19200.
    setSerialLink(serial, "3", "19200", "E", "7", "2");
    struct Case {
        // Held by reference: the cases point at ip and serial, which outlive the array.
        const SetupChoices& choices;
        const char* name;
        const char* subKey;
        std::optional<QString> before; // nullopt: not in the settings
        QString after;
    };
    const Case cases[] = {
        // Asked: the choices win.
        {ip, "SwitchIP", "", "10.1.1.1", "192.168.1.20"},
        {ip, "SwitchPort", "", "1800", "1752"},
        {ip, "SystemCode", "", "1", "4"},
        {ip, "MITINT", "", "0", "1"},
        {ip, "CommMethod", "", "2", "1"},
        {serial, "CommMethod", "", "1", "2"},
        {serial, "SwitchBaud", "", "9600", "19200"},
        {ip, "SQLUser", "", "callstaff", "ORVUSER"},
        {ip, "SQLPass", "", "Old-pass-1", "quilfern"},
        {ip, "DBIP", "", "10.0.0.9", "10.0.0.7"},
        // The link not chosen: kept, empty where missing.
        {ip, "SwitchBaud", "", "9600", "9600"},
        {ip, "SwitchComm", "", std::nullopt, ""},
        {serial, "SwitchIP", "", "10.1.1.1", "10.1.1.1"},
        // Set since the installation: kept.
        {ip, "FeedOn", "", "1", "1"},
        {ip, "SMTPServer", "", "127.0.0.1", "127.0.0.1"},
        {ip, "SMTPPass", "", "Mail-Secret-4", "Mail-Secret-4"},
        {ip, "SMTPAuth", "", "1", "1"},
        {ip, "SMTPUser", "", "reports", "reports"},
        {ip, "UseProxy", "", "1", "1"},
        {ip, "ProxyIP", "", "127.0.0.2", "127.0.0.2"},
        {ip, "LostCalls", "", "1", "1"},
        {ip, "Providers", "", "0", "0"},
        {ip, "Lang", "", "1036", "1036"},
        {ip, "Billing", "", "M", "M"},
        {ip, "rptTC", "", "255000000", "255000000"},
        {ip, "DocsLocation", "", "/srv/company docs", "/srv/company docs"},
        {ip, "ReportsLocation", "", "/srv/reports", "/srv/reports"},
        {ip, "Version", "Collector", "1.16.0", "1.16.0"},
        {ip, "CostCompute", "", "", ""},
        // Missing: the installation's value.
        {ip, "FeedOn", "", std::nullopt, "0"},
        {ip, "Lang", "", std::nullopt, "1033"},
        {ip, "rptTBC", "", std::nullopt, "162196091"},
        {ip, "Version", "Reports", std::nullopt, "1.14.0"},
    };
    // For each case only one value is deleted, optionally preset to its before text, and read back
    // after a full write. Values written by earlier cases stay, so each case depends only on its
    // own value.
    for (const Case& c : cases) {
        // Settings::find gives the declared setting for name and sub-key, so the key path matches
        // where WriteRegistryDefaults writes it.
        const QString key = Settings::keyPath(Settings::find(c.name, c.subKey)->setting);
        Registry::deleteValue(Registry::Hive::LocalMachine, key, c.name);
        if (c.before)
            m_install.registry().setProductValue(c.name, *c.before, c.subKey);
        QString error;
        ASSERT_TRUE(WriteRegistryDefaults(c.choices, m_install.root(), &error)) << error.toStdString();
        // An absent value reads as (missing), so a missing value and an empty one never look
        // alike.
        EXPECT_EQ(Registry::readString(Registry::Hive::LocalMachine, key, c.name).value_or("(missing)"), c.after)
            << c.subKey << "\\" << c.name << " before: " << c.before.value_or("(missing)").toStdString();
    }
}

TEST_F(InstallationSteps, TheCollectorServiceIsInstalledNotStarted)
{
    QString error;
    // Installing leaves the collector Stopped and writes no pid file.
    ASSERT_TRUE(InstallCollectorService(m_install.root(), &error)) << error.toStdString();
    const Services::Service collector = collectorService(m_install.root());
    EXPECT_EQ(Services::status(collector, &error), Services::State::Stopped);
    EXPECT_FALSE(QFile::exists(Services::pidFilePath(collector)));
    // Again, as a second installation does.
    ASSERT_TRUE(InstallCollectorService(m_install.root(), &error)) << error.toStdString();

    // Installing twice succeeds. Once the collector program is removed, installing fails and the
    // error names the missing program.
    QFile::remove(m_install.root("Collector/orvane_collector"));
    EXPECT_FALSE(InstallCollectorService(m_install.root(), &error));
    EXPECT_TRUE(error.contains("orvane_collector")) << error.toStdString();
}

// Without a service manager nothing starts the collector with the machine:
// the installation says so and names the command that starts it, which works.
TEST_F(InstallationSteps, WithoutAServiceManagerTheCollectorIsStartedByHand)
{
    // With the default pid-file backend the text warns that the collector will not start with the
    // machine. It quotes the start command with its full path, spaces included.
    const QString text = collectorStartText(m_install.root());
    EXPECT_TRUE(text.contains("does not start when the machine starts")) << text.toStdString();
    const QString command = m_install.root("orvane_dbsetup") + " --start-collector";
    EXPECT_TRUE(text.contains("\"" + command + "\"")) << text.toStdString();

    QString error;
    ASSERT_TRUE(InstallCollectorService(m_install.root(), &error)) << error.toStdString();
    // The same option is parsed and run as a user would type it, proving the quoted command starts
    // the collector.
    const std::optional<SetupCommand> start = parseSetupCommand({"--start-collector"}, m_install.root(), &error);
    ASSERT_TRUE(start) << error.toStdString();
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    EXPECT_EQ(runHeadless(*start, m_install.root(), outStream, errStream), 0) << err.toStdString();
    outStream.flush();
    EXPECT_EQ(out, "The collector is running.\n");
    EXPECT_EQ(Services::status(collectorService(m_install.root()), &error), Services::State::Running);

    const ScopedEnv backend("ORVANE_SERVICE_BACKEND", QByteArray("systemd"));
    EXPECT_EQ(collectorStartText(m_install.root()), "") << "systemd starts the enabled service with the machine";
}

TEST_F(InstallationSteps, TheDailyTasksRunTheLoadersWithTheirSettings)
{
    QString error;
    // Called twice: the second call must neither fail nor add files, and the cron folder ends with
    // exactly one file per task.
    ASSERT_TRUE(CreateDailyTasks(m_install.root(), &error)) << error.toStdString();
    ASSERT_TRUE(CreateDailyTasks(m_install.root(), &error)) << error.toStdString();
    EXPECT_EQ(QDir(m_install.cron()).entryList(QDir::Files), QStringList({"Orvane_Importer", "Orvane_Processor"}));
    const struct {
        const char* name;
        QTime time;
        const char* program;
    } rows[] = {{"Orvane Processor", QTime(0, 1), "Processor/orvane_processor"},
                {"Orvane Importer", QTime(0, 30), "Importer/orvane_importer"}};
    for (const auto& row : rows) {
        const std::optional<Tasks::Task> task = Tasks::query(row.name);
        ASSERT_TRUE(task) << row.name;
        EXPECT_EQ(task->schedule, Tasks::Schedule::Daily);
        EXPECT_EQ(task->time, row.time);
        EXPECT_EQ(task->program, m_install.root(row.program));
        EXPECT_EQ(task->user, Tasks::ownerOf(m_install.root()));
        // Each task carries ORVANE_REGISTRY so its loader reads this installation's registry
        // folder.
        EXPECT_EQ(task->environment, (QList<QPair<QString, QString>>{{"ORVANE_REGISTRY", m_install.registry().folder()}}));
    }
}

// The unit the systemd backend would write for the collector passes systemd's
// own check, and starts the collector again after a fault but not after the
// exits that say it cannot run here (another collector runs, no pid file).
TEST_F(InstallationSteps, TheCollectorUnitPassesSystemdsCheck)
{
    const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    const ScopedEnv backend("ORVANE_SERVICE_BACKEND", QByteArray("systemd"));
    // systemctl is replaced by /bin/true so installing writes the unit without touching the
    // machine's systemd; the empty setting afterwards restores the default program.
    Services::setSystemctlProgram("/bin/true");
    QString error;
    ASSERT_TRUE(InstallCollectorService(m_install.root(), &error)) << error.toStdString();
    Services::setSystemctlProgram({});
    const QString unit = QDir(m_install.units()).filePath("orvane-collect.service");
    QFile file(unit);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(
        "Description=Orvane Data Collection Service for the Orvane Call Accounting Software.\n"));
    // Rewound because the first readAll left the file at its end.
    ASSERT_TRUE(file.seek(0));
    // Exits for an already running collector and for a missing pid file are kept from restarting
    // it, listed in that order.
    EXPECT_TRUE(file.readAll().contains(QStringLiteral("Restart=on-failure\nRestartSec=5\nRestartPreventExitStatus=%1 %2\n")
                                            .arg(CollectorExitAlreadyRunning)
                                            .arg(CollectorExitNoPidFile)
                                            .toUtf8()));
    QProcess verify;
    verify.start(analyze, {"verify", unit});
    // Waits up to 30 seconds; exit code 0 means systemd-analyze accepted the unit.
    ASSERT_TRUE(verify.waitForFinished(30000));
    EXPECT_EQ(verify.exitCode(), 0) << verify.readAllStandardError().toStdString();
}

} // namespace
