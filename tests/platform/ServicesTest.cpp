/*
 * Tests Services: turning service names into systemd unit names, picking a backend from
 * ORVANE_SERVICE_BACKEND or from whether /run/systemd/system is a folder, building unit text with
 * its quoting and refusals, and running install, start, stop, status and enable through both
 * backends. The systemd fixture points Services at a shell script that logs each call's arguments
 * to a calls file and answers from per-verb files, so tests check both the outcome and the exact
 * systemctl calls. The pid-file fixture runs a real copy of StandInDaemon's program and checks the
 * pid file, the process and its session; its TearDown kills any copy still running.
 */
#include "platform/Services.h"

#include "platform/PidFile.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedEnv.h"
#include "support/StandInDaemon.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using Services::Service;
using Services::State;

// ---- names and the unit file ----

TEST(Services, UnitNamesFromServiceNames)
{
    // A valid name is letters and digits starting with a letter; a capital after a lower-case
    // letter or digit starts a new hyphenated word, so "Orvane2Collect" gives "orvane2-collect"
    // while "ORVANE" stays one word. Spaces, hyphens, slashes, a leading digit and a line break
    // are all refused.
    const struct {
        const char* service;
        const char* unit; // nullptr: not a valid name
    } cases[] = {
        {"OrvaneCollect", "orvane-collect.service"},
        {"Orvane", "orvane.service"},
        {"OrvaneCollect2", "orvane-collect2.service"},
        {"Orvane2Collect", "orvane2-collect.service"},
        {"ORVANE", "orvane.service"},
        {"", nullptr},
        {"Orvane Collect", nullptr},
        {"orvane-collect", nullptr},
        {"../etc/passwd", nullptr},
        {"2Orvane", nullptr},
        {"Orvane\nExecStart=/bin/sh", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<QString> unit = Services::unitNameFor(QString::fromUtf8(c.service));
        if (c.unit)
            EXPECT_EQ(unit, QString::fromUtf8(c.unit)) << c.service;
        else
            EXPECT_FALSE(unit) << c.service;
    }
    // Every letter is valid here, so refusing 65 of them shows the name's length is bounded as
    // well.
    EXPECT_FALSE(Services::unitNameFor(QString(65, QLatin1Char('A'))));
}

TEST(Services, BackendChosenByTheEnvironmentOrBySystemd)
{
    {
        ScopedEnv backend("ORVANE_SERVICE_BACKEND", QByteArray("systemd"));
        EXPECT_EQ(Services::backend(), Services::Backend::Systemd);
    }
    {
        ScopedEnv backend("ORVANE_SERVICE_BACKEND", QByteArray("pidfile"));
        EXPECT_EQ(Services::backend(), Services::Backend::PidFile);
    }
    // With the variable unset the answer depends on the machine, so the expectation makes the same
    // /run/systemd/system check and the test passes on hosts with or without systemd.
    ScopedEnv backend("ORVANE_SERVICE_BACKEND", std::nullopt);
    EXPECT_EQ(Services::backend(), QFileInfo(QStringLiteral("/run/systemd/system")).isDir() ? Services::Backend::Systemd : Services::Backend::PidFile);
}

TEST(Services, UnitFolderFromTheEnvironment)
{
    {
        // Unset, the folder falls back to /etc/systemd/system.
        ScopedEnv folder("ORVANE_SYSTEMD_DIR", std::nullopt);
        EXPECT_EQ(Services::systemdFolder(), "/etc/systemd/system");
    }
    ScopedEnv folder("ORVANE_SYSTEMD_DIR", QByteArray("/tmp/units"));
    EXPECT_EQ(Services::systemdFolder(), "/tmp/units");
}

// Fixture for unit text: the program path holds a space and a "%", exercising quoting and
// specifier escaping, and a real executable is copied there because unitText refuses a program
// that is not an executable file.
class UnitFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_program = m_root.filePath("Orvane 100%/Collector/orvane_collector");
        ASSERT_TRUE(StandInDaemon::copyTo(m_program));
    }
    Service service() const
    {
        // Aggregate fields in order: name, program, arguments, user and environment.
        return Service{"OrvaneCollect", m_program, {}, "orvane", {{"ORVANE_REGISTRY", "/var/lib/orvane/registry"}}};
    }
    QTemporaryDir m_root;
    QString m_program;
};

TEST_F(UnitFile, RunsTheProgramAsTheAccountWithItsSettings)
{
    QString error;
    const std::optional<QString> text = Services::unitText(service(), &error);
    ASSERT_TRUE(text) << error.toStdString();
    // The folder's "%" is doubled for systemd's specifiers.
    QString program = m_program;
    program.replace("%", "%%");
    // The whole text is compared, so the section order, the quoted ExecStart and Environment
    // lines, SIGTERM as the stop signal, the 30 second stop timeout and the absence of any Restart
    // line by default are all fixed here.
    EXPECT_EQ(*text, "[Unit]\n"
                     "Description=Orvane service OrvaneCollect\n"
                     "After=network-online.target\n"
                     "Wants=network-online.target\n"
                     "\n"
                     "[Service]\n"
                     "Type=simple\n"
                     "ExecStart=\""
                  + program + "\"\n"
                              "User=orvane\n"
                              "Environment=\"ORVANE_REGISTRY=/var/lib/orvane/registry\"\n"
                              "KillSignal=SIGTERM\n"
                              "TimeoutStopSec=30\n"
                              "\n"
                              "[Install]\n"
                              "WantedBy=multi-user.target\n");
}

// A service started again after a fault: a failed exit or a signal other
// than a stop, after a pause, and not after the exits that say it cannot run.
TEST_F(UnitFile, AServiceEndedByAFaultIsStartedAgainAfterAPause)
{
    // The first row's "KillSignal=" proves that with no exit codes nothing comes between
    // RestartSec and KillSignal; the second shows the codes joined by spaces on a
    // RestartPreventExitStatus line.
    const struct {
        const char* what;
        QList<int> notRestarted;
        const char* lines;
    } rows[] = {
        {"every failure", {}, "Restart=on-failure\nRestartSec=5\nKillSignal="},
        {"exits that say it cannot run", {3, 4}, "Restart=on-failure\nRestartSec=5\nRestartPreventExitStatus=3 4\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Service s = service();
        s.restartAfterFault = true;
        s.notRestarted = row.notRestarted;
        const std::optional<QString> text = Services::unitText(s);
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->contains(QLatin1String(row.lines))) << text->toStdString();
    }
    const std::optional<QString> plain = Services::unitText(service());
    ASSERT_TRUE(plain);
    // Without restartAfterFault the text holds no Restart line of any kind.
    EXPECT_FALSE(plain->contains("Restart")) << plain->toStdString();
}

TEST_F(UnitFile, QuotesArgumentsAndValuesForSystemd)
{
    Service s = service();
    s.arguments = {"--name", "a \"b\" $HOME 5% c:\\x"};
    s.environment = {{"ORVANE_REGISTRY", "/srv/it's \"here\" 100% $x"}};
    const std::optional<QString> text = Services::unitText(s);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains("\" \"--name\" \"a \\\"b\\\" $$HOME 5%% c:\\\\x\"\n")) << text->toStdString();
    // A single quote in an environment value is written unchanged; only the double quote,
    // backslash, dollar and percent are escaped.
    EXPECT_TRUE(text->contains("Environment=\"ORVANE_REGISTRY=/srv/it's \\\"here\\\" 100%% $x\"\n"))
        << text->toStdString();
}

TEST_F(UnitFile, CarriesTheServicesOwnDescription)
{
    Service s = service();
    s.description = "Orvane Data Collection Service, 100% sure.";
    const std::optional<QString> text = Services::unitText(s);
    ASSERT_TRUE(text);
    // The description's "%" is doubled like the program's.
    EXPECT_TRUE(text->startsWith("[Unit]\nDescription=Orvane Data Collection Service, 100%% sure.\n"))
        << text->toStdString();
    // A line break in the description could start a new directive, so it is refused and the error
    // names the description.
    s.description = "Two\nExecStartPre=/bin/sh";
    QString error;
    EXPECT_FALSE(Services::unitText(s, &error));
    EXPECT_TRUE(error.contains("description")) << error.toStdString();
}

TEST_F(UnitFile, RefusesWhatCannotGoIntoAUnit)
{
    // Each case breaks one field of a valid service and expects a refusal carrying the given
    // fragment: the program must be an absolute path without ".." that is an executable file, the
    // user must be a non-empty valid name, and every exit status must lie in 1 to 255, so 0 and
    // 256 both fail.
    const struct {
        const char* why;
        std::function<void(Service&)> change;
        const char* error;
    } cases[] = {
        {"name", [](Service& s) { s.name = "Orvane Collect"; }, "The service name \"Orvane Collect\" is not valid"},
        {"relative program", [](Service& s) { s.program = "Collector/orvane_collector"; }, "is not a plain absolute path"},
        {"program with ..", [this](Service& s) { s.program = m_root.path() + "/x/../orvane_collector"; }, "is not a plain absolute path"},
        {"missing program", [this](Service& s) { s.program = m_root.filePath("none"); }, "is not an executable file"},
        {"argument line break", [](Service& s) { s.arguments = {"a\nExecStartPre=/bin/sh"}; }, "control character"},
        {"account", [](Service& s) { s.user = "root\nUser=x"; }, "is not a valid user name"},
        {"no account", [](Service& s) { s.user.clear(); }, "is not a valid user name"},
        {"variable name", [](Service& s) { s.environment = {{"A B", "x"}}; }, "The environment variable \"A B\" is not valid"},
        {"variable value", [](Service& s) { s.environment = {{"A", "x\n[Service]"}}; }, "The environment variable \"A\" is not valid"},
        {"exit status 0", [](Service& s) { s.notRestarted = {3, 0}; }, "The exit status 0 is not one of 1 to 255"},
        {"exit status 256", [](Service& s) { s.notRestarted = {256}; }, "The exit status 256 is not one of 1 to 255"},
    };
    for (const auto& c : cases) {
        Service s = service();
        c.change(s);
        QString error;
        EXPECT_FALSE(Services::unitText(s, &error)) << c.why;
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << c.why << ": " << error.toStdString();
    }
}

// ---- the systemd backend, through a stand-in systemctl ----

// A systemctl that records each call's arguments, one "[word]" each, a line
// a call, and answers as the test sets: <verb>.exit holds its exit code,
// <verb>.err its error output, <verb>.sleep makes it hang that long.
class SystemdBackend : public UnitFile {
protected:
    // The script appends each argument in brackets, then a newline, to the calls file; $1 is the
    // verb, so "<verb>.err" is copied to the error output before "<verb>.sleep" makes the script
    // itself hang through exec, and "<verb>.exit" sets the exit code, otherwise 0.
    void SetUp() override
    {
        UnitFile::SetUp();
        ASSERT_TRUE(m_fake.isValid());
        ASSERT_TRUE(QDir().mkpath(units()));
        const QString dir = m_fake.path();
        const QString script = "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> '"
            + dir + "/calls'\n"
                    "echo >> '"
            + dir + "/calls'\n"
                    "[ -f '"
            + dir + "/'\"$1\".err ] && cat '" + dir + "/'\"$1\".err >&2\n"
                                                      "[ -f '"
            + dir + "/'\"$1\".sleep ] && exec sleep \"$(cat '" + dir + "/'\"$1\".sleep)\"\n"
                                                                       "[ -f '"
            + dir + "/'\"$1\".exit ] && exit \"$(cat '" + dir + "/'\"$1\".exit)\"\n"
                                                                "exit 0\n";
        QFile file(systemctl());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script.toUtf8());
        file.close();
        // Owner read, write and execute make the script runnable by the test user.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        Services::setSystemctlProgram(systemctl());
    }
    // An empty path is set back after each test so later tests do not run this script.
    void TearDown() override { Services::setSystemctlProgram({}); }

    QString systemctl() const { return m_fake.filePath("systemctl"); }
    QString units() const { return m_fake.filePath("units"); }
    QString unitFile() const { return QDir(units()).filePath("orvane-collect.service"); }
    // The answer file is closed when the QFile goes out of scope, before the next systemctl call
    // reads it.
    void answer(const char* verb, const char* what, const QByteArray& content)
    {
        QFile file(m_fake.filePath(QString("%1.%2").arg(verb, what)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // One entry per systemctl call; a missing calls file means no call was made and gives an empty
    // list.
    QStringList calls() const
    {
        QFile file(m_fake.filePath("calls"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void install()
    {
        QString error;
        ASSERT_TRUE(Services::install(service(), &error)) << error.toStdString();
    }

    QTemporaryDir m_fake;
    // Members are initialised before SetUp runs, so both variables are set for the whole test;
    // m_fake is declared first, so its path exists when m_units is built.
    ScopedEnv m_backend{"ORVANE_SERVICE_BACKEND", QByteArray("systemd")};
    ScopedEnv m_units{"ORVANE_SYSTEMD_DIR", m_fake.filePath("units").toUtf8()};
};

TEST_F(SystemdBackend, InstallWritesTheUnitAndReloads)
{
    install();
    QFile file(unitFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The installed file holds exactly unitText's output and is readable but not writable by
    // others.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), *Services::unitText(service()));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther), QFileDevice::ReadOther);
    EXPECT_EQ(calls(), QStringList({"[daemon-reload]"}));
}

TEST_F(SystemdBackend, InstallIntoAFolderItCannotWriteSaysSo)
{
    // This ScopedEnv overrides the fixture's folder for this test only; the folder is missing, so
    // install fails before any systemctl call.
    ScopedEnv folder("ORVANE_SYSTEMD_DIR", m_fake.filePath("no such folder").toUtf8());
    QString error;
    EXPECT_FALSE(Services::install(service(), &error));
    EXPECT_TRUE(error.startsWith("The service OrvaneCollect cannot be installed: ")) << error.toStdString();
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(SystemdBackend, AFullDiskKeepsTheUnitAndReloadsNothing)
{
    install();
    QFile file(unitFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    Services::Service changed = service();
    changed.description = "Orvane call collector, changed";
    QString error;
    {
        // While full is in scope the write fails with "File too large"; the earlier unit must be
        // left byte for byte and no daemon-reload follows.
        FileSizeLimit full(0);
        EXPECT_FALSE(Services::install(changed, &error));
    }
    EXPECT_TRUE(error.endsWith("File too large")) << error.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(calls(), QStringList({"[daemon-reload]"})); // the first install's only
}

TEST_F(SystemdBackend, StartStopAndStatusRunSystemctl)
{
    install();
    QString error;
    // The script's default exit 0 makes is-active report Running even right after stop, since it
    // keeps no state; exit 3 maps to Stopped and exit 4 to no state, with an error.
    EXPECT_TRUE(Services::start(service(), 60000, &error)) << error.toStdString();
    EXPECT_TRUE(Services::stop(service(), 60000, &error)) << error.toStdString();
    EXPECT_EQ(Services::status(service(), &error), State::Running);
    answer("is-active", "exit", "3");
    EXPECT_EQ(Services::status(service(), &error), State::Stopped);
    answer("is-active", "exit", "4");
    EXPECT_FALSE(Services::status(service(), &error));
    EXPECT_TRUE(error.startsWith("The state of the service OrvaneCollect is not known: ")) << error.toStdString();
    // start and stop each pass the unit name, and each status call runs is-active once.
    EXPECT_EQ(calls(), QStringList({"[daemon-reload]", "[start][orvane-collect.service]", "[stop][orvane-collect.service]", "[is-active][orvane-collect.service]", "[is-active][orvane-collect.service]", "[is-active][orvane-collect.service]"}));
}

// A copy started by hand holds the pid file, which systemd does not know:
// it counts as running, no unit is started beside it, and a stop ends it
// after the unit.
TEST_F(SystemdBackend, ACopyStartedByHandIsFoundBesideTheUnit)
{
    install();
    // systemd is made to say the unit is stopped, so Running can come only from the hand-started
    // copy holding the pid file.
    answer("is-active", "exit", "3");
    QProcess byHand;
    byHand.start(m_program, {});
    // Polls until the hand-started copy records its start.
    ASSERT_TRUE(waitUntil([&] { return StandInDaemon::started(m_program).has_value(); }));
    QString error;
    EXPECT_EQ(Services::status(service(), &error), State::Running);
    EXPECT_TRUE(Services::start(service(), 60000, &error)) << error.toStdString();
    EXPECT_TRUE(Services::stop(service(), 10000, &error)) << error.toStdString();
    EXPECT_TRUE(byHand.waitForFinished(10000));
    EXPECT_EQ(Services::status(service(), &error), State::Stopped);
    // No "[start]" call appears: the start finds the copy running and runs no unit; the stop still
    // calls systemctl stop before ending the copy.
    EXPECT_EQ(calls(), QStringList({"[daemon-reload]", "[is-active][orvane-collect.service]", "[stop][orvane-collect.service]", "[is-active][orvane-collect.service]"}));
}

// A start runs no unit when its program could not run: the pid file held by
// a process that is not the service's program, or a reason the service
// gives (its settings cannot be read).
TEST_F(SystemdBackend, AStartThatCannotRunTheProgramFailsAndNamesWhy)
{
    install();
    // The claim is declared outside the loop so it stays held while start runs, and is released at
    // the end of each case.
    PidFile::Claim held;
    const struct {
        const char* why;
        std::function<void(Service&)> prepare;
        QString error;
    } cases[] = {
        {"pid file held by another program",
         [&](Service&) { held = PidFile::hold(QFileInfo(m_program).path() + "/OrvaneCollect.pid"); },
         QString("The service OrvaneCollect was not started: its pid file %1 is held by process %2, which is not %3 "
                 "run by this user.")
             .arg(QFileInfo(m_program).path() + "/OrvaneCollect.pid")
             .arg(::getpid())
             .arg(m_program)},
        {"settings that cannot be read",
         [](Service& s) { s.startProblem = [] { return std::optional<QString>("The registry file x cannot be read"); }; },
         "The service OrvaneCollect was not started: The registry file x cannot be read"},
    };
    for (const auto& c : cases) {
        Service s = service();
        c.prepare(s);
        QString error;
        EXPECT_FALSE(Services::start(s, 60000, &error)) << c.why;
        EXPECT_EQ(error, c.error) << c.why;
        held.file.reset();
    }
    // Only install's reload appears: neither refusal reaches systemctl.
    EXPECT_EQ(calls(), QStringList({"[daemon-reload]"}));
}

TEST_F(SystemdBackend, EnableMakesTheUnitStartWithTheMachineNotNow)
{
    QString error;
    // Before install no unit file exists, so enable fails without calling systemctl.
    EXPECT_FALSE(Services::enable(service(), &error));
    EXPECT_EQ(error, "The service OrvaneCollect is not installed.");
    install();
    EXPECT_TRUE(Services::enable(service(), &error)) << error.toStdString();
    answer("enable", "exit", "1");
    answer("enable", "err", "Access denied\n");
    EXPECT_FALSE(Services::enable(service(), &error));
    // systemctl's error output is used with its trailing newline removed.
    EXPECT_EQ(error, "The service OrvaneCollect could not be enabled: Access denied");
    EXPECT_EQ(calls(), QStringList({"[daemon-reload]", "[enable][orvane-collect.service]", "[enable][orvane-collect.service]"}));
}

TEST_F(SystemdBackend, NoUnitIsNotInstalledAndRunsNothing)
{
    QString error;
    // With no unit file, status, start and stop all answer without running systemctl.
    EXPECT_EQ(Services::status(service(), &error), State::NotInstalled);
    EXPECT_FALSE(Services::start(service(), 60000, &error));
    EXPECT_EQ(error, "The service OrvaneCollect is not installed.");
    EXPECT_FALSE(Services::stop(service(), 60000, &error));
    EXPECT_EQ(error, "The service OrvaneCollect is not installed.");
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(SystemdBackend, ARefusalIsAnErrorInSystemctlsWords)
{
    install();
    answer("start", "exit", "4");
    // The error output opens with a blank line and ends with a second line; the message keeps only
    // the first non-empty line.
    answer("start", "err", "\nFailed to start orvane-collect.service: Access denied\nSee system logs.\n");
    QString error;
    EXPECT_FALSE(Services::start(service(), 60000, &error));
    EXPECT_EQ(error, "The service OrvaneCollect could not be started: Failed to start orvane-collect.service: "
                     "Access denied");
    answer("stop", "exit", "1");
    bool stillStopping = true;
    EXPECT_FALSE(Services::stop(service(), 60000, &error, &stillStopping));
    // With no error output, the message names the command and its exit code.
    EXPECT_EQ(error, "The service OrvaneCollect could not be stopped: systemctl stop orvane-collect.service ended "
                     "with exit code 1.");
    // systemctl finished, so the stop is not still going on.
    EXPECT_FALSE(stillStopping);
}

TEST_F(SystemdBackend, ASystemctlPastItsLimitIsEnded)
{
    install();
    answer("stop", "sleep", "30");
    QString error;
    bool stillStopping = false;
    // The script sleeps 30 seconds against a 300 ms limit; the limit is shown in whole seconds, so
    // 300 ms is written as 1.
    EXPECT_FALSE(Services::stop(service(), 300, &error, &stillStopping));
    EXPECT_EQ(error, "The service OrvaneCollect could not be stopped: systemctl stop orvane-collect.service did not "
                     "finish within 1 seconds.");
    EXPECT_TRUE(stillStopping) << "systemd goes on with the stop";
}

TEST_F(SystemdBackend, AMissingSystemctlSaysSo)
{
    install();
    // A path with no program behind it makes the start fail with "could not be run".
    Services::setSystemctlProgram(m_fake.filePath("no-systemctl"));
    QString error;
    EXPECT_FALSE(Services::start(service(), 60000, &error));
    EXPECT_TRUE(error.startsWith("The service OrvaneCollect could not be started: systemctl start "
                                 "orvane-collect.service could not be run: "))
        << error.toStdString();
}

// ---- the pid-file backend, end to end with the stand-in daemon ----

class PidFileBackend : public ::testing::Test {
protected:
    // The program sits in a Collector folder, and its pid file is expected beside it, named after
    // the service.
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_program = m_root.filePath("Collector/orvane_collector");
        ASSERT_TRUE(StandInDaemon::copyTo(m_program));
    }
    void TearDown() override { StandInDaemon::killAll(m_program); }

    Service service(const QStringList& arguments = {}) const
    {
        // The user is empty here; the pid-file backend runs the program as the test user.
        return Service{"OrvaneCollect", m_program, arguments, {}, {{"ORVANE_REGISTRY", "/srv/orvane registry"}}};
    }
    QString pidFile() const { return m_root.filePath("Collector/OrvaneCollect.pid"); }
    qint64 pidInFile() const
    {
        QFile file(pidFile());
        // 0 means the pid file could not be opened.
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }
    void writePid(qint64 pid) const
    {
        QFile file(pidFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(pid) + '\n');
    }
    // Starts the service and waits for the daemon to be up.
    StandInDaemon::Started startAndWait(const Service& s)
    {
        // The earlier start record is forgotten first, so waitStarted sees only this start's
        // daemon.
        StandInDaemon::forgetStart(m_program);
        QString error;
        EXPECT_TRUE(Services::start(s, 60000, &error)) << error.toStdString();
        const std::optional<StandInDaemon::Started> up = StandInDaemon::waitStarted(m_program);
        EXPECT_TRUE(up);
        // A default Started is returned when the daemon never came up, after the failed
        // expectation.
        return up.value_or(StandInDaemon::Started{});
    }

    ScopedEnv m_backend{"ORVANE_SERVICE_BACKEND", QByteArray("pidfile")};
    QTemporaryDir m_root;
    QString m_program;
};

TEST_F(PidFileBackend, StartsDetachedWithItsSettingsAndStopsBySigterm)
{
    QString error;
    EXPECT_TRUE(Services::install(service(), &error)) << error.toStdString();
    EXPECT_EQ(Services::status(service()), State::Stopped);

    const StandInDaemon::Started up = startAndWait(service());
    EXPECT_EQ(pidInFile(), up.pid);
    EXPECT_EQ(up.registry, "/srv/orvane registry");
    // A session other than the test's shows the daemon was started detached.
    EXPECT_NE(up.session, qint64(::getsid(0))); // a session of its own
    EXPECT_EQ(Services::status(service()), State::Running);

    EXPECT_TRUE(Services::stop(service(), 10000, &error)) << error.toStdString();
    EXPECT_FALSE(StandInDaemon::running(up.pid, m_program));
    // A clean stop removes the pid file.
    EXPECT_FALSE(QFile::exists(pidFile()));
    EXPECT_EQ(Services::status(service()), State::Stopped);
    // Stopping an already stopped service still succeeds.
    EXPECT_TRUE(Services::stop(service(), 10000, &error)) << "stopping a stopped service";
}

TEST_F(PidFileBackend, ASecondStartStartsNothing)
{
    const StandInDaemon::Started up = startAndWait(service());
    StandInDaemon::forgetStart(m_program);
    QString error;
    EXPECT_TRUE(Services::start(service(), 60000, &error)) << error.toStdString();
    EXPECT_EQ(pidInFile(), up.pid);
    EXPECT_EQ(StandInDaemon::processesOf(m_program), QList<qint64>{up.pid});
    // No new start was recorded and only the first daemon runs.
    EXPECT_FALSE(StandInDaemon::started(m_program));
}

TEST_F(PidFileBackend, APidFileOfAGoneProcessCountsAsStopped)
{
    QProcess ended;
    // Once /bin/true has ended its pid belongs to no running process, so the pid file points at
    // nothing.
    ended.start("/bin/true");
    ASSERT_TRUE(ended.waitForFinished(5000));
    writePid(ended.processId());

    EXPECT_EQ(Services::status(service()), State::Stopped);
    const StandInDaemon::Started up = startAndWait(service());
    EXPECT_EQ(pidInFile(), up.pid);
}

TEST_F(PidFileBackend, APidFileOfAnotherProgramCountsAsStoppedAndIsNeverSignalled)
{
    QProcess other;
    other.start("sleep", {"30"});
    ASSERT_TRUE(other.waitForStarted(5000));
    // The pid file names a live process that is not the service's program.
    writePid(other.processId());

    EXPECT_EQ(Services::status(service()), State::Stopped);
    QString error;
    EXPECT_TRUE(Services::stop(service(), 1000, &error)) << error.toStdString();
    // The stop succeeds without signalling sleep and leaves the file as it was.
    EXPECT_EQ(pidInFile(), other.processId()); // a file no one holds is left as it is
    const StandInDaemon::Started up = startAndWait(service());
    EXPECT_NE(up.pid, other.processId());
    // sleep still running shows it was never signalled, by the stop or by the start that replaced
    // its pid.
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished(5000);
}

TEST_F(PidFileBackend, ADaemonThatIgnoresSigtermOutlastsTheLimit)
{
    // With this argument the daemon ignores SIGTERM, so a 300 ms stop must give up.
    const Service stubborn = service({"--ignore-term"});
    const StandInDaemon::Started up = startAndWait(stubborn);

    QString error;
    bool stillStopping = false;
    EXPECT_FALSE(Services::stop(stubborn, 300, &error, &stillStopping));
    EXPECT_EQ(error, "The service OrvaneCollect did not stop within 1 seconds.");
    EXPECT_TRUE(stillStopping);
    EXPECT_TRUE(StandInDaemon::running(up.pid, m_program));
    // The pid file is kept because the process is still alive.
    EXPECT_EQ(pidInFile(), up.pid); // kept: it still runs

    // A start that follows finds it running and starts nothing.
    StandInDaemon::forgetStart(m_program);
    EXPECT_TRUE(Services::start(stubborn, 60000, &error)) << error.toStdString();
    EXPECT_EQ(StandInDaemon::processesOf(m_program), QList<qint64>{up.pid});
}

TEST_F(PidFileBackend, ADaemonThatEndsBeforeTheLimitIsStopped)
{
    // The stop waits up to its limit for the process to end, so a daemon ending on its own within
    // the 10000 ms counts as stopped and its pid file is removed.
    const Service ending = service({"--ignore-term", "--stop-after-ms", "400"});
    const StandInDaemon::Started up = startAndWait(ending);
    QString error;
    EXPECT_TRUE(Services::stop(ending, 10000, &error)) << error.toStdString();
    EXPECT_FALSE(StandInDaemon::running(up.pid, m_program));
    EXPECT_FALSE(QFile::exists(pidFile()));
}

TEST_F(PidFileBackend, NoProgramIsNotInstalled)
{
    Service missing = service();
    // With no program at the path the service counts as not installed, and start and stop refuse.
    missing.program = m_root.filePath("Elsewhere/orvane_collector");
    QString error;
    EXPECT_EQ(Services::status(missing, &error), State::NotInstalled);
    EXPECT_FALSE(Services::start(missing, 1000, &error));
    EXPECT_EQ(error, "The service OrvaneCollect is not installed.");
    EXPECT_FALSE(Services::stop(missing, 1000, &error));
    EXPECT_EQ(error, "The service OrvaneCollect is not installed.");
}

TEST_F(PidFileBackend, AnInvalidServiceStartsNothing)
{
    Service bad = service();
    bad.environment = {{"ORVANE_REGISTRY", "a\nb"}};
    QString error;
    EXPECT_FALSE(Services::start(bad, 1000, &error));
    // Validation runs before anything starts and its message comes without the "was not started"
    // prefix.
    EXPECT_EQ(error, "The environment variable \"ORVANE_REGISTRY\" is not valid.");
    bad = service();
    bad.name = "Orvane/../Collect";
    EXPECT_FALSE(Services::start(bad, 1000, &error));
    EXPECT_TRUE(error.startsWith("The service name")) << error.toStdString();
    // A name that is not valid leaves status with no state as well.
    EXPECT_FALSE(Services::status(bad, &error));
    EXPECT_TRUE(StandInDaemon::processesOf(m_program).isEmpty());
}

TEST_F(PidFileBackend, APidFileThatCannotBeWrittenLeavesNothingRunning)
{
    // A folder in the pid file's place: no one can write the file there.
    ASSERT_TRUE(QDir().mkpath(pidFile()));
    QString error;
    EXPECT_FALSE(Services::start(service(), 5000, &error));
    EXPECT_TRUE(error.startsWith("The service OrvaneCollect was not started: its pid file cannot be written"))
        << error.toStdString();
    // Any daemon launched before the pid file failed must be gone within 5000 ms.
    EXPECT_TRUE(waitUntil([&] { return StandInDaemon::processesOf(m_program).isEmpty(); }, 5000));
}

} // namespace
