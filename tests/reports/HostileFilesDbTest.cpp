#include "platform/LockFile.h"
#include "platform/PidFile.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "reports/common/ProgramValues.h"
#include "reports/scheduled/ScheduledTask.h"
#include "shared/CollectorService.h"
#include "shared/Recordset.h"
#include "shared/Settings.h"
#include "support/BuiltCollector.h"
#include "support/EventWait.h"
#include "support/FileMode.h"
#include "support/FakePbx.h"
#include "support/KeptTables.h"
#include "support/ScopedEnv.h"
#include "support/StandInDaemon.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Reports;

// Hostile or unusual files where the programs keep their settings and the
// collector its pid file, and a limit on the size of the files a program
// writes: each program a user runs, run as a process of its own, refuses
// at once and names the file, and leaves nothing behind but its message.
namespace {

// An installation in a temporary folder with the built programs where they
// belong, an empty registry, the pid-file service backend and cron and work
// folders of its own.
class Rig {
public:
    Rig()
    {
        QDir root(m_root.path());
        for (const char* folder : {"Reports/Reports/Standard", "Reports/Reports/Scheduled", "Reports/Company Docs",
                                   "Processor", "runtime", "cron", "out"})
            root.mkpath(QLatin1String(folder));
        m_copied = BuiltCollector::copyTo(path("Collector/orvane_collector"))
            && copyProgram("loaders/orvane_processor", "Processor/orvane_processor")
            && copyProgram("reports/orvane_reports", "Reports/orvane_reports")
            && copyProgram("dbsetup/orvane_dbsetup", "orvane_dbsetup");
        setProgramFolder(path("Reports"));
    }
    ~Rig()
    {
        if (m_holder) {
            m_holder->kill();
            m_holder->waitForFinished(5000);
        }
        StandInDaemon::killAll(collector());
        setProgramFolder({});
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    bool ok() const { return m_root.isValid() && m_copied; }
    QString root() const { return m_root.path(); }
    QString path(const QString& relative) const { return QDir(m_root.path()).filePath(relative); }
    QString collector() const { return path("Collector/orvane_collector"); }
    QString pidFile() const { return Services::pidFilePath(collectorService(m_root.path())); }
    QString hive() const { return Registry::hiveFile(Registry::Hive::LocalMachine); }
    QString errorFile() const { return Services::errorFilePath(collectorService(m_root.path())); }
    TempRegistry& registry() { return m_registry; }

    // A program that is not the collector (sleep) takes the pid file as the
    // collector does, its own pid written there; its pid.
    qint64 holdPidFileByAnotherProgram()
    {
        m_holder = std::make_unique<QProcess>();
        m_holder->start("bash", {"-c", "exec 9<>\"$0\" && flock -x 9 && echo $$ >\"$0\" && exec sleep 60", pidFile()});
        if (!m_holder->waitForStarted(10000)
            || !waitUntil([this] { return PidFile::holder(pidFile()).pid == m_holder->processId(); }, 10000))
            return 0;
        return m_holder->processId();
    }
    bool holderRuns() const { return m_holder && m_holder->state() == QProcess::Running; }

    // A process (of another user, nobody, when asked) opens the file at path
    // and holds a lock on it, "-s" shared or "-x" exclusive, as flock takes
    // them; its pid.
    qint64 holdWithFlock(const QString& path, const char* lock, bool asAnotherUser)
    {
        QStringList command{"flock", "-o", lock, path, "sleep", "30"};
        if (asAnotherUser) {
            // The folders as an installation has them: others may pass, not write.
            for (const QString& folder : {m_root.path(), this->path("Collector")})
                ::chmod(QFile::encodeName(folder).constData(), 0755);
            command = QStringList{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"} + command;
        }
        m_holder = std::make_unique<QProcess>();
        // flock keeps the lock while its command runs, which gets no descriptor of it (-o).
        m_holder->start(command.first(), command.mid(1));
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        const bool held = m_holder->waitForStarted(10000) && fd >= 0
            && waitUntil([&] { return LockFile::holder(fd).pid == m_holder->processId(); }, 10000);
        if (fd >= 0)
            ::close(fd);
        return held ? m_holder->processId() : 0;
    }

    // What the collector of this installation runs as; nothing when none runs.
    QList<qint64> collectors() const { return StandInDaemon::processesOf(collector()); }

private:
    bool copyProgram(const QString& built, const QString& relative) const
    {
        const QString target = path(relative);
        return QFile::copy(QStringLiteral(ORVANE_BINARY_DIR "/") + built, target)
            && QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    TempRegistry m_registry;
    QTemporaryDir m_root;
    ScopedEnv m_backend{"ORVANE_SERVICE_BACKEND", QByteArray("pidfile")};
    ScopedEnv m_runtime{"XDG_RUNTIME_DIR", QFile::encodeName(path("runtime"))};
    ScopedEnv m_cron{"ORVANE_CRON_DIR", QFile::encodeName(path("cron"))};
    bool m_copied = false;
    std::unique_ptr<QProcess> m_holder; // ended with the rig
};

enum class Program {
    Collector,       // orvane_collector, run by hand
    StartCollector,  // orvane_dbsetup --start-collector: the service layer the windows use
    Processor,       // orvane_processor, as its daily task runs it
    ScheduledReport, // orvane_reports <task>, as cron runs it
};

// How a program run ended.
struct Ran {
    bool endedAlone = false; // ended before it was signalled
    bool hung = false;       // still ran after SIGTERM (and was killed)
    bool crashed = false;    // ended by a signal
    int exitCode = -1;       // or the signal
    QString errors;          // its error output
};

// Runs program (with a file-size limit in KiB when given) until it ends, or
// until it has said each text of untilSaid when that is given, at most 15 s;
// then SIGTERM, and 10 s more.
Ran run(const Rig& rig, Program program, const QStringList& untilSaid, int sizeLimitKiB = 0)
{
    QString executable;
    QStringList arguments;
    switch (program) {
    case Program::Collector:
        executable = rig.collector();
        break;
    case Program::StartCollector:
        executable = rig.path("orvane_dbsetup");
        arguments = {"--start-collector"};
        break;
    case Program::Processor:
        executable = rig.path("Processor/orvane_processor");
        break;
    case Program::ScheduledReport:
        executable = rig.path("Reports/orvane_reports");
        arguments = {ScheduledTasks::filePath("Daily")};
        break;
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    if (sizeLimitKiB > 0)
        // As a user limits it in a shell, SIGXFSZ left as the shell leaves it.
        process.start("bash", QStringList{"-c", QStringLiteral("ulimit -f %1 && exec \"$0\" \"$@\"").arg(sizeLimitKiB), executable} + arguments);
    else
        process.start(executable, arguments);
    Ran ran;
    if (!process.waitForStarted(10000)) {
        ran.errors = process.errorString();
        return ran;
    }
    const QDeadlineTimer bound(15000);
    while (process.state() != QProcess::NotRunning && !bound.hasExpired()) {
        process.waitForFinished(100);
        ran.errors += QString::fromLocal8Bit(process.readAllStandardError());
        if (!untilSaid.isEmpty()
            && std::all_of(untilSaid.begin(), untilSaid.end(), [&](const QString& text) { return ran.errors.contains(text); }))
            break;
    }
    ran.endedAlone = process.state() == QProcess::NotRunning;
    if (!ran.endedAlone) {
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(10000)) {
            ran.hung = true;
            process.kill();
            process.waitForFinished(5000);
        }
    }
    ran.errors += QString::fromLocal8Bit(process.readAllStandardError());
    ran.crashed = process.exitStatus() == QProcess::CrashExit;
    ran.exitCode = process.exitCode();
    return ran;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file below folder.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

// One hostile file or limit: what is put in place, the program that meets
// it, what its message says, and what else must hold after it.
struct HostileCase {
    const char* name;
    std::function<void(Rig&)> plant;
    Program program;
    const char* says;                         // beside the file's path
    std::function<QString(const Rig&)> named; // the file its message names
    bool runsOn = false;                      // a program that runs on, stopped by SIGTERM
    QString server;                           // the database the case needs ("" none)
    int sizeLimitKiB = 0;
    std::function<void(const Rig&, const Ran&)> check = {};
    bool succeeds = false; // a program that ends by itself with exit code 0 all the same
};

const QByteArray Kept = "a file the pid file was linked to\n";

void linkPidFileTo(Rig& rig, const QString& target)
{
    ASSERT_TRUE(QFile::link(target, rig.pidFile()));
}

void linkPidFileToAFile(Rig& rig)
{
    QFile victim(rig.path("victim"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write(Kept);
    victim.close();
    linkPidFileTo(rig, rig.path("victim"));
}

void linkPidFileNowhere(Rig& rig)
{
    linkPidFileTo(rig, rig.path("made-by-the-collector"));
}

void makeFifo(const QString& path)
{
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

void pidFileFifo(Rig& rig)
{
    makeFifo(rig.pidFile());
}
void pidFileFolder(Rig& rig)
{
    ASSERT_TRUE(QDir().mkpath(rig.pidFile()));
}
void hiveFifo(Rig& rig)
{
    makeFifo(rig.hive());
}
void hiveLockFifo(Rig& rig)
{
    makeFifo(rig.hive() + ".lock");
}
void hiveLockLinkedNowhere(Rig& rig)
{
    ASSERT_TRUE(QFile::link(rig.path("made-by-the-collector"), rig.hive() + ".lock"));
}
void pidLockFifo(Rig& rig)
{
    makeFifo(rig.pidFile() + ".lock");
}
void pidLockLinkedNowhere(Rig& rig)
{
    ASSERT_TRUE(QFile::link(rig.path("made-by-the-collector"), rig.pidFile() + ".lock"));
}

qint64 planted = 0; // the pid of the process a case planted

void pidFileHeldByAnotherProgram(Rig& rig)
{
    planted = rig.holdPidFileByAnotherProgram();
    ASSERT_GT(planted, 0);
}

// A process of the user's own keeps looking at the pid file (a shared lock),
// so a collector cannot take it.
void pidFileKeptLookedAt(Rig& rig)
{
    QFile file(rig.pidFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    planted = rig.holdWithFlock(rig.pidFile(), "-s", false);
    ASSERT_GT(planted, 0);
}

// The start named the pid file and the process that kept it, as the
// collector said, and started no collector.
void lookerNamed(const Rig& rig, const Ran& ran)
{
    EXPECT_TRUE(ran.errors.contains(QStringLiteral("process %1 ").arg(planted))) << ran.errors.toStdString();
    EXPECT_TRUE(rig.collectors().isEmpty());
}

// A file of the user's own, with a mode of its own, hard-linked as the
// collector's error output file.
void errorFileHardLinked(Rig& rig)
{
    QFile victim(rig.path("victim"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write(Kept);
    victim.close();
    ASSERT_EQ(::chmod(QFile::encodeName(rig.path("victim")).constData(), 0644), 0);
    ASSERT_EQ(::link(QFile::encodeName(rig.path("victim")).constData(), QFile::encodeName(rig.errorFile()).constData()), 0);
}

// Nothing the link leads to was written, made or started.
void linkTargetUntouched(const Rig& rig, const Ran&)
{
    EXPECT_EQ(contents(rig.path("victim")), QFile::exists(rig.path("victim")) ? Kept : QByteArray("<missing>"));
    EXPECT_FALSE(QFileInfo::exists(rig.path("made-by-the-collector")));
    EXPECT_TRUE(QFileInfo(rig.pidFile()).isSymLink());
    EXPECT_TRUE(rig.collectors().isEmpty());
}

void noCollectorRuns(const Rig& rig, const Ran&)
{
    EXPECT_TRUE(rig.collectors().isEmpty());
}

// The start named the process that holds the pid file, left it running and
// started no collector.
void holderNamedAndLeftAlone(const Rig& rig, const Ran& ran)
{
    EXPECT_TRUE(ran.errors.contains(QStringLiteral("process %1,").arg(planted))) << ran.errors.toStdString();
    EXPECT_TRUE(rig.holderRuns());
    EXPECT_TRUE(rig.collectors().isEmpty());
}

// A link in a lock file's place made nothing where it leads.
void linkLeftAsItStands(const Rig& rig, const Ran&)
{
    EXPECT_FALSE(QFileInfo::exists(rig.path("made-by-the-collector")));
    EXPECT_TRUE(rig.collectors().isEmpty());
}

// The file hard-linked as the error output file kept its contents and mode.
void hardLinkedFileUntouched(const Rig& rig, const Ran&)
{
    EXPECT_EQ(contents(rig.path("victim")), Kept);
    struct stat victim { };
    ASSERT_EQ(::stat(QFile::encodeName(rig.path("victim")).constData(), &victim), 0);
    EXPECT_EQ(victim.st_mode & 0777, 0644u);
    EXPECT_TRUE(rig.collectors().isEmpty());
}

// The FIFO is neither read nor replaced by a program's writes.
void hiveLeftAsItStands(const Rig& rig, const Ran&)
{
    struct stat hive { };
    ASSERT_EQ(::lstat(QFile::encodeName(rig.hive()).constData(), &hive), 0);
    EXPECT_TRUE(S_ISFIFO(hive.st_mode));
}

// The collector stopped by SIGTERM ended in order, and left the FIFO.
void noCollectorLeft(const Rig& rig, const Ran& ran)
{
    EXPECT_EQ(ran.exitCode, 0);
    EXPECT_TRUE(rig.collectors().isEmpty());
    hiveLeftAsItStands(rig, ran);
}

// The collector stopped by SIGTERM ended in order.
void stoppedInOrder(const Rig& rig, const Ran& ran)
{
    EXPECT_EQ(ran.exitCode, 0);
    linkLeftAsItStands(rig, ran);
}

// No collector runs, and the FIFO in the settings' place is left as it is.
void noCollectorStarted(const Rig& rig, const Ran& ran)
{
    noCollectorRuns(rig, ran);
    hiveLeftAsItStands(rig, ran);
}

// A report that cannot be written is a failed run: no report anywhere, no
// work file left, the cause on the error output.
void nothingHalfWritten(const Rig& rig, const Ran& ran)
{
    EXPECT_EQ(ran.exitCode, 4);
    EXPECT_TRUE(filesBelow(rig.path("out")).isEmpty());
    EXPECT_TRUE(filesBelow(rig.path("runtime")).isEmpty()) << filesBelow(rig.path("runtime")).join(' ').toStdString();
    EXPECT_TRUE(filesBelow(ScheduledTasks::folder() + "/Unsent").isEmpty());
}

const auto PidFile = [](const Rig& rig) { return rig.pidFile(); };
const auto Hive = [](const Rig& rig) { return rig.hive(); };
const auto HiveLock = [](const Rig& rig) { return rig.hive() + ".lock"; };
const auto PidLock = [](const Rig& rig) { return rig.pidFile() + ".lock"; };
const auto ErrorFile = [](const Rig& rig) { return rig.errorFile(); };
const auto WorkFile = [](const Rig&) { return QStringLiteral("rpt.tmp"); };

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

// What a collector of the rig's empty settings says once a stop ends it in
// order (the registry's lines that name a file come before it): one that
// runs on is stopped after it.
const char* const RunsOnSaid = "orvane_collector: DBType is not set";
const char* const Link = "it is a symbolic link, which is not followed";
const char* const NotRegular = "it is not a regular file";
const char* const HardLink = "it has more than one link (a hard link), which is not written to";

const HostileCase Cases[] = {
    {"PidFileLinkedToAFileByHand", linkPidFileToAFile, Program::Collector, Link, PidFile, false, {}, 0, linkTargetUntouched},
    {"PidFileLinkedToAFileAsService", linkPidFileToAFile, Program::StartCollector, Link, PidFile, false, {}, 0, linkTargetUntouched},
    {"PidFileLinkedNowhereByHand", linkPidFileNowhere, Program::Collector, Link, PidFile, false, {}, 0, linkTargetUntouched},
    {"PidFileLinkedNowhereAsService", linkPidFileNowhere, Program::StartCollector, Link, PidFile, false, {}, 0, linkTargetUntouched},
    {"PidFileFifoByHand", pidFileFifo, Program::Collector, NotRegular, PidFile, false, {}, 0, noCollectorRuns},
    {"PidFileFifoAsService", pidFileFifo, Program::StartCollector, NotRegular, PidFile, false, {}, 0, noCollectorRuns},
    {"PidFileFolderAsService", pidFileFolder, Program::StartCollector, NotRegular, PidFile, false, {}, 0, noCollectorRuns},
    // The collector runs on without its settings, as with an unreadable hive.
    {"SettingsFifoCollector", hiveFifo, Program::Collector, NotRegular, Hive, true, {}, 0, noCollectorLeft},
    {"SettingsFifoProcessor", hiveFifo, Program::Processor, NotRegular, Hive, false, {}, 0, hiveLeftAsItStands},
    {"SettingsFifoScheduledReport", hiveFifo, Program::ScheduledReport, NotRegular, Hive, false, {}, 0, hiveLeftAsItStands},
    {"SettingsFifoAsService", hiveFifo, Program::StartCollector, NotRegular, Hive, false, {}, 0, noCollectorStarted},
    {"PidFileHeldByAnotherProgramAsService", pidFileHeldByAnotherProgram, Program::StartCollector, "which is not", PidFile, false, {}, 0, holderNamedAndLeftAlone},
    // The settings are read; only their writes fail, each saying why.
    {"PidFileKeptLookedAtAsService", pidFileKeptLookedAt, Program::StartCollector, "keeps a shared lock on it", PidFile, false, {}, 0, lookerNamed},
    {"SettingsLockFifoCollector", hiveLockFifo, Program::Collector, NotRegular, HiveLock, true, {}, 0, stoppedInOrder},
    {"SettingsLockFifoProcessor", hiveLockFifo, Program::Processor, NotRegular, HiveLock, false, {}, 0, {}, true},
    {"SettingsLockFifoScheduledReport", hiveLockFifo, Program::ScheduledReport, NotRegular, HiveLock, false, {}, 0},
    {"SettingsLockLinkedNowhereCollector", hiveLockLinkedNowhere, Program::Collector, Link, HiveLock, true, {}, 0, stoppedInOrder},
    {"PidLockFifoAsService", pidLockFifo, Program::StartCollector, NotRegular, PidLock, false, {}, 0, noCollectorRuns},
    {"PidLockLinkedNowhereAsService", pidLockLinkedNowhere, Program::StartCollector, Link, PidLock, false, {}, 0, linkLeftAsItStands},
    {"ErrorFileHardLinkedAsService", errorFileHardLinked, Program::StartCollector, HardLink, ErrorFile, false, {}, 0, hardLinkedFileUntouched},
    {"SizeLimitScheduledReportMariaDb", {}, Program::ScheduledReport, "File too large", WorkFile, false, "1", 2, nothingHalfWritten},
    {"SizeLimitScheduledReportPostgreSql", {}, Program::ScheduledReport, "File too large", WorkFile, false, "3", 2, nothingHalfWritten},
};

class HostileFilesDb : public ::testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_rig.ok());
        ScheduledTask task;
        task.name = "Daily";
        task.report = "Every Call";
        task.user = "Administrator";
        task.output = "File";
        task.outputLocation = m_rig.path("out") + "/";
        task.site = "ALL";
        QString error;
        ASSERT_TRUE(ScheduledTasks::writeFile(task, &error)) << error.toStdString();
        QFile definition(m_rig.path("Reports/Reports/Standard/STD_Every Call.ovt"));
        ASSERT_TRUE(definition.open(QIODevice::WriteOnly));
        definition.write("[Data]\r\nDate=True\r\nTime=True\r\nDuration=True\r\nExtension=True\r\nDestNum=True\r\n"
                         "[Options]\r\nTitle=Every Call\r\nTop=0\r\n");
    }

    void TearDown() override
    {
        if (!m_connected)
            return;
        EXPECT_TRUE(m_kept.putBack());
        CloseDatabase();
    }

    // The shared database of the server, its calls many enough for a report
    // of several KiB.
    void fillCalls(const QString& server)
    {
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_rig.registry(), server));
        m_connected = true;
        ASSERT_TRUE(m_kept.keep());
        ASSERT_TRUE(m_kept.empty());
        for (int i = 0; i < 200; ++i) {
            Recordset rs(DbConnection);
            ASSERT_TRUE(rs.execute("INSERT INTO tblphonedata (Date, Time, Duration, Extension, NumRings, OrigNum, "
                                   "DestNum, Internal, Error, Supervision, Speedcall, Forward, Trunk, Account, Site) "
                                   "VALUES (?, ?, '00:01:30', '2001', '001', '2001', ?, 0, 0, 0, 0, 0, 'T1', '', "
                                   "'001')",
                                   {"05/03/2024", QStringLiteral("09:%1").arg(i % 60, 2, 10, QLatin1Char('0')),
                                    QStringLiteral("0113200%1").arg(i, 4, 10, QLatin1Char('0'))}))
                << rs.lastError().toStdString();
        }
    }

    Rig m_rig;
    KeptTables m_kept{QStringList{"tblphonedata"}};
    bool m_connected = false;
};

TEST_P(HostileFilesDb, IsRefusedAtOnceAndNamed)
{
    const HostileCase& c = GetParam();
    if (!c.server.isEmpty()) {
        ORVANE_REQUIRE_TEST_SERVER(c.server);
        fillCalls(c.server);
        if (HasFatalFailure())
            return;
    }
    if (c.plant)
        c.plant(m_rig);
    if (HasFatalFailure())
        return;
    const QString named = c.named(m_rig);
    const Ran ran = run(m_rig, c.program, c.runsOn ? QStringList{named, RunsOnSaid} : QStringList{}, c.sizeLimitKiB);
    EXPECT_FALSE(ran.hung) << ran.errors.toStdString();
    EXPECT_FALSE(ran.crashed) << "signal " << ran.exitCode << ": " << ran.errors.toStdString();
    EXPECT_EQ(ran.endedAlone, !c.runsOn) << ran.errors.toStdString();
    if (!c.runsOn) {
        EXPECT_EQ(ran.exitCode == 0, c.succeeds) << ran.errors.toStdString();
    }
    EXPECT_TRUE(ran.errors.contains(named)) << ran.errors.toStdString();
    EXPECT_TRUE(ran.errors.contains(QLatin1String(c.says))) << ran.errors.toStdString();
    if (c.check)
        c.check(m_rig, ran);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFilesDb, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// The service's lock file and pid file where another local user can open
// and hold them (as earlier versions left them, 0644). The service layer's
// start, as --start-collector runs it, with a short limit: a file others can
// open is replaced by one for its owner alone, and one held exclusively
// makes the start fail, naming the file and its holder.
struct HeldCase {
    const char* name;
    std::function<void(Rig&)> plant;
    bool byAnotherUser;                       // runs only as root
    const char* says;                         // beside the file's path; nullptr: the start succeeds
    std::function<QString(const Rig&)> named; // the file its message names
};

constexpr qint64 ShortStartLimitMs = 3000;

void leftOpenToOthers(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
}

void pidLockLeftOpenToOthers(Rig& rig)
{
    leftOpenToOthers(rig.pidFile() + ".lock");
}

void pidLockHeldByAnotherUser(Rig& rig)
{
    pidLockLeftOpenToOthers(rig);
    planted = rig.holdWithFlock(rig.pidFile() + ".lock", "-x", true);
    ASSERT_GT(planted, 0);
}

void pidLockOpenedByAnotherUserBeforeTheStart(Rig& rig)
{
    pidLockLeftOpenToOthers(rig);
    planted = rig.holdWithFlock(rig.pidFile() + ".lock", "-s", true);
    ASSERT_GT(planted, 0);
}

// A collector ended by SIGKILL leaves its pid file; an earlier version left
// it 0644, which another user opens and holds.
void pidFileOfAKilledCollectorHeldByAnotherUser(Rig& rig)
{
    const std::unique_ptr<QProcess> killed = BuiltCollector::runByHand(rig.collector());
    ASSERT_TRUE(waitUntil([&] { return PidFile::holder(rig.pidFile()).pid == killed->processId(); }));
    ::kill(pid_t(killed->processId()), SIGKILL);
    ASSERT_TRUE(BuiltCollector::ended(*killed));
    EXPECT_EQ(fileMode(rig.pidFile()), 0600);
    ASSERT_EQ(::chmod(QFile::encodeName(rig.pidFile()).constData(), 0644), 0);
    planted = rig.holdWithFlock(rig.pidFile(), "-s", true);
    ASSERT_GT(planted, 0);
}

void PrintTo(const HeldCase& c, std::ostream* out)
{
    *out << c.name;
}

const HeldCase HeldCases[] = {
    {"PidLockHeldByAnotherUser", pidLockHeldByAnotherUser, true, "is held by process", PidLock},
    {"PidLockOpenedByAnotherUserBeforeTheStart", pidLockOpenedByAnotherUserBeforeTheStart, true, nullptr, PidLock},
    {"PidLockLeftOpenToOthers", pidLockLeftOpenToOthers, false, nullptr, PidLock},
    {"PidFileOfAKilledCollectorHeldByAnotherUser", pidFileOfAKilledCollectorHeldByAnotherUser, true, nullptr, PidFile},
};

class HeldFiles : public ::testing::TestWithParam<HeldCase> {
protected:
    void SetUp() override { ASSERT_TRUE(m_rig.ok()); }

    Rig m_rig;
};

TEST_P(HeldFiles, AreTakenBackOrNamed)
{
    const HeldCase& c = GetParam();
    if (c.byAnotherUser && ::geteuid() != 0)
        GTEST_SKIP() << "another user's process needs root to start";
    planted = 0;
    c.plant(m_rig);
    if (HasFatalFailure())
        return;
    QString error;
    const bool started = Services::start(collectorService(m_rig.root()), ShortStartLimitMs, &error);
    const QString named = c.named(m_rig);
    if (c.says) {
        EXPECT_FALSE(started);
        EXPECT_TRUE(error.contains(named)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::number(planted))) << "the holder is named: " << error.toStdString();
        EXPECT_TRUE(m_rig.collectors().isEmpty());
    } else {
        ASSERT_TRUE(started) << error.toStdString();
        const QList<qint64> collectors = m_rig.collectors();
        ASSERT_EQ(collectors.size(), 1);
        EXPECT_TRUE(waitUntil([&] { return PidFile::holder(m_rig.pidFile()).pid == collectors.first(); }));
        // Replaced by a file of its owner alone; the other user's hold, on the
        // file it opened, is left alone.
        EXPECT_EQ(fileMode(named), 0600);
        EXPECT_EQ(QFileInfo(named).ownerId(), ::geteuid());
    }
    if (planted > 0)
        EXPECT_TRUE(m_rig.holderRuns());
}

INSTANTIATE_TEST_SUITE_P(Files, HeldFiles, ::testing::ValuesIn(HeldCases),
                         [](const ::testing::TestParamInfo<HeldCase>& info) { return info.param.name; });

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_rig.ok()); }

    // The collector of the rig started by hand, its error output kept.
    std::unique_ptr<QProcess> startCollector() const { return BuiltCollector::runByHand(m_rig.collector()); }

    Rig m_rig;
};

// What the collector's main thread waits in: a system call number, -1 when
// it runs.
long waitingIn(qint64 pid)
{
    const QByteArray text = contents(QStringLiteral("/proc/%1/syscall").arg(pid));
    bool ok = false;
    const long call = text.split(' ').value(0).trimmed().toLong(&ok);
    return ok ? call : -1;
}

// A collector that still reads its settings (here: waits for the hive's lock,
// held by another program) ends at once on SIGTERM.
TEST_F(HostileFiles, StopSignalWhileTheSettingsAreReadEndsTheCollectorAtOnce)
{
    const QByteArray lockPath = QFile::encodeName(m_rig.hive() + ".lock");
    const int lock = ::open(lockPath.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    const std::unique_ptr<QProcess> collector = startCollector();
    const qint64 pid = collector->processId();
    EXPECT_TRUE(waitUntil([&] { return waitingIn(pid) == SYS_flock; }, 10000)) << waitingIn(pid);
    ::kill(pid_t(pid), SIGTERM);
    const bool endedWhileLocked = collector->waitForFinished(5000);
    ::close(lock);
    ASSERT_TRUE(BuiltCollector::ended(*collector));
    EXPECT_TRUE(endedWhileLocked) << "SIGTERM was not obeyed while the settings were read";
    EXPECT_EQ(collector->exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(collector->exitCode(), SIGTERM);
}

// A hive that is a link to a regular file is read as that file, and the
// collector that runs on it stops in order on SIGTERM.
TEST_F(HostileFiles, ASettingsFileLinkedToARegularFileIsReadAndTheCollectorStopsInOrder)
{
    const quint16 port = FakePbx::freePort();
    ASSERT_EQ(Settings::write(Setting::ListenFeed, true), 0);
    ASSERT_EQ(Settings::write(Setting::ListenPort, QString::number(port)), 0);
    const QString real = m_rig.path("settings-elsewhere.reg");
    ASSERT_TRUE(QFile::rename(m_rig.hive(), real));
    ASSERT_TRUE(QFile::link(real, m_rig.hive()));

    const std::unique_ptr<QProcess> collector = startCollector();
    EXPECT_TRUE(waitUntil(
        [&] {
            QTcpSocket socket;
            socket.connectToHost(QStringLiteral("127.0.0.1"), port);
            return socket.waitForConnected(200);
        },
        10000))
        << collector->readAllStandardError().toStdString();
    ::kill(pid_t(collector->processId()), SIGTERM);
    ASSERT_TRUE(BuiltCollector::ended(*collector));
    EXPECT_EQ(collector->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(collector->exitCode(), 0) << collector->readAllStandardError().toStdString();
}

// The link of a descriptor of process pid ("pipe:[123]", a path).
QString descriptorTarget(qint64 pid, int fd)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd));
}

// A collector started by the service layer keeps none of its starter's
// descriptors: a caller that pipes the setup's output sees its end, the
// collector's input and output are the null device and its error output
// goes to an owner-only file in its folder.
TEST_F(HostileFiles, AStartedCollectorKeepsNoneOfItsStartersDescriptors)
{
    // A descriptor of ours that every program we start inherits.
    int inherited[2];
    ASSERT_EQ(::pipe(inherited), 0);
    struct stat ours { };
    ASSERT_EQ(::fstat(inherited[1], &ours), 0);
    const QString ourPipe = QStringLiteral("pipe:[%1]").arg(ours.st_ino);

    QProcess pipeline;
    pipeline.start("bash", {"-c", "\"$0\" --start-collector 2>&1 | cat", m_rig.path("orvane_dbsetup")});
    const bool ended = pipeline.waitForFinished(30000);
    ::close(inherited[0]);
    ::close(inherited[1]);
    if (!ended)
        StandInDaemon::killAll(m_rig.collector());
    ASSERT_TRUE(ended) << "the pipeline never saw the end of the setup's output";
    EXPECT_EQ(pipeline.readAllStandardOutput(), "The collector is running.\n");

    const QList<qint64> collectors = m_rig.collectors();
    ASSERT_EQ(collectors.size(), 1);
    const qint64 pid = collectors.first();
    EXPECT_EQ(descriptorTarget(pid, 0), "/dev/null");
    EXPECT_EQ(descriptorTarget(pid, 1), "/dev/null");
    const QString errorFile = m_rig.path("Collector/OrvaneCollect.errors.log");
    EXPECT_EQ(descriptorTarget(pid, 2), QFileInfo(errorFile).canonicalFilePath());
    struct stat error { };
    ASSERT_EQ(::stat(QFile::encodeName(errorFile).constData(), &error), 0);
    EXPECT_EQ(error.st_mode & 0777, 0600u);
    // No other user can open, and so hold, the files that exclude a second start.
    EXPECT_EQ(fileMode(m_rig.pidFile()), 0600);
    EXPECT_EQ(fileMode(m_rig.pidFile() + ".lock"), 0600);
    for (const QString& fd : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::Files | QDir::System))
        EXPECT_NE(descriptorTarget(pid, fd.toInt()), ourPipe) << "descriptor " << fd.toStdString();
    // The collector without settings says so, into that file.
    EXPECT_TRUE(waitUntil([&] { return contents(errorFile).contains("orvane_collector: "); }, 10000))
        << contents(errorFile).toStdString();
}

} // namespace
