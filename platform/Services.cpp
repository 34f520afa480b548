#include "platform/Services.h"

#include "platform/LockFile.h"
#include "platform/PidFile.h"
#include "platform/Process.h"
#include "platform/RegularFile.h"
#include "platform/WriteError.h"
#include "platform/SafeValues.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Services {

namespace {

const QString DefaultSystemdFolder = QStringLiteral("/etc/systemd/system");
constexpr int MaxNameLength = 64;
// daemon-reload and is-active answer at once; this only bounds a hung systemd.
constexpr qint64 QueryLimitMs = 30000;
// How often a stop looks whether the process has ended.
constexpr unsigned long PollMs = 50;
// How long a look waits for a program that has just taken its pid file to
// write its pid there.
constexpr qint64 PidWriteLimitMs = 1000;

QString& systemctlOverride()
{
    static QString program;
    return program;
}

bool setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString seconds(qint64 limitMs)
{
    return QString::number((limitMs + 999) / 1000);
}

bool validate(const Service& service, bool needsUser, QString* error)
{
    if (!unitNameFor(service.name))
        return setError(error, QStringLiteral("The service name \"%1\" is not valid: use a letter, then letters "
                                              "and digits (at most %2 characters).")
                                   .arg(service.name)
                                   .arg(MaxNameLength));
    if (const std::optional<QString> problem = SafeValues::programProblem(service.program))
        return setError(error, *problem);
    for (const QString& argument : service.arguments) {
        if (SafeValues::hasControlCharacter(argument))
            return setError(error, QStringLiteral("A program argument holds a control character."));
    }
    if (SafeValues::hasControlCharacter(service.description))
        return setError(error, QStringLiteral("The service description holds a control character."));
    if (needsUser && !SafeValues::isAccountName(service.user))
        return setError(error, QStringLiteral("The account \"%1\" is not a valid user name.").arg(service.user));
    for (const auto& [name, value] : service.environment) {
        if (!SafeValues::isEnvironmentEntry(name, value))
            return setError(error, QStringLiteral("The environment variable \"%1\" is not valid.").arg(name));
    }
    for (const int status : service.notRestarted) {
        if (status < 1 || status > 255)
            return setError(error, QStringLiteral("The exit status %1 is not one of 1 to 255.").arg(status));
    }
    return true;
}

QString notInstalled(const Service& service)
{
    return QStringLiteral("The service %1 is not installed.").arg(service.name);
}

// ---- systemd ----

// A value inside double quotes of a unit file: backslash and quote escaped,
// "%" doubled (systemd's specifiers); in a command line also "$" doubled
// (systemd's variable expansion).
QString unitQuoted(const QString& value, bool command)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (command)
        quoted.replace(QLatin1Char('$'), QStringLiteral("$$"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString unitPath(const Service& service)
{
    return QDir(systemdFolder()).filePath(*unitNameFor(service.name));
}

QString systemctl()
{
    return systemctlOverride().isEmpty() ? QStringLiteral("systemctl") : systemctlOverride();
}

Process::Result runSystemctl(const QStringList& arguments, qint64 limitMs)
{
    Process::Options options;
    options.limitMs = limitMs;
    options.killAtLimit = true;
    options.captureErrorOutput = true;
    return Process::run(systemctl(), arguments, options);
}

// Why a systemctl run did not succeed, in words; empty when it did.
QString systemctlFailure(const Process::Result& result, const QStringList& arguments, qint64 limitMs)
{
    const QString command = QStringLiteral("systemctl ") + arguments.join(QLatin1Char(' '));
    if (!result.started)
        return QStringLiteral("%1 could not be run: %2").arg(command, result.error);
    if (!result.finished)
        return QStringLiteral("%1 did not finish within %2 seconds.").arg(command, seconds(limitMs));
    if (result.crashed)
        return QStringLiteral("%1 ended abnormally.").arg(command);
    if (result.exitCode == 0)
        return {};
    // systemctl says why on its error output ("Access denied", ...).
    for (const QString& line : result.errorOutput.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    }
    return QStringLiteral("%1 ended with exit code %2.").arg(command).arg(result.exitCode);
}

bool systemdInstall(const Service& service, QString* error)
{
    const std::optional<QString> text = unitText(service, error);
    if (!text)
        return false;
    QSaveFile file(unitPath(service));
    if (!file.open(QIODevice::WriteOnly))
        return setError(error, QStringLiteral("The service %1 cannot be installed: %2").arg(service.name, file.errorString()));
    file.write(text->toUtf8());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    QString why;
    if (!commitWritten(file, &why))
        return setError(error, QStringLiteral("The service %1 cannot be installed: %2").arg(service.name, why));
    const QStringList reload{QStringLiteral("daemon-reload")};
    const QString failure = systemctlFailure(runSystemctl(reload, QueryLimitMs), reload, QueryLimitMs);
    if (!failure.isEmpty())
        return setError(error, QStringLiteral("The service %1 was written but systemd did not reload it: %2").arg(service.name, failure));
    return true;
}

// unfinished, when given, tells a systemctl ended at the limit: systemd goes
// on with what it was asked.
bool systemdControl(const Service& service, const QString& verb, const QString& done, qint64 limitMs,
                    QString* error, bool* unfinished = nullptr)
{
    if (!QFileInfo::exists(unitPath(service)))
        return setError(error, notInstalled(service));
    const QStringList arguments{verb, *unitNameFor(service.name)};
    const Process::Result result = runSystemctl(arguments, limitMs);
    const QString failure = systemctlFailure(result, arguments, limitMs);
    if (failure.isEmpty())
        return true;
    if (unfinished)
        *unfinished = result.started && !result.finished;
    return setError(error, QStringLiteral("The service %1 could not be %2: %3").arg(service.name, done, failure));
}

std::optional<State> systemdStatus(const Service& service, QString* error)
{
    if (!QFileInfo::exists(unitPath(service)))
        return State::NotInstalled;
    const QStringList arguments{QStringLiteral("is-active"), *unitNameFor(service.name)};
    const Process::Result result = runSystemctl(arguments, QueryLimitMs);
    // is-active: 0 active; 3 inactive, failed, activating or deactivating.
    if (result.finished && !result.crashed && result.exitCode == 0)
        return State::Running;
    if (result.finished && !result.crashed && result.exitCode == 3)
        return State::Stopped;
    setError(error, QStringLiteral("The state of the service %1 is not known: %2").arg(service.name, systemctlFailure(result, arguments, QueryLimitMs)));
    return std::nullopt;
}

// ---- the pid file ----

// The program a process runs, as /proc shows it; empty when the process is
// gone (a zombie included) or belongs to another user.
QString processProgram(qint64 pid)
{
    QString program = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // A program file replaced while the process runs shows as "(deleted)".
    const QString deleted = QStringLiteral(" (deleted)");
    if (program.endsWith(deleted))
        program.chop(deleted.size());
    return program;
}

// The real user of a process; nothing when it is gone.
std::optional<uid_t> processUser(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Uid:")) {
            bool ok = false;
            const uint uid = line.mid(4).simplified().split(' ').value(0).toUInt(&ok);
            return ok ? std::optional<uid_t>(uid_t(uid)) : std::nullopt;
        }
    }
    return std::nullopt;
}

// When a process started (clock ticks after boot, field 22 of
// /proc/<pid>/stat), which tells it from a later process given the same pid;
// nothing when it has ended: gone, or a zombie its parent has not reaped.
std::optional<quint64> startTimeWhileRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 1).simplified().split(' ');
    if (fields.size() < 20 || fields.at(0) == "Z" || fields.at(0) == "X")
        return std::nullopt;
    bool ok = false;
    const quint64 started = fields.at(19).toULongLong(&ok);
    return ok ? std::optional<quint64>(started) : std::nullopt;
}

// Whether pid is a process of this user that runs the service's program:
// the only process a stop signals.
bool isServiceProcess(qint64 pid, const Service& service)
{
    const QString program = QFileInfo(service.program).canonicalFilePath();
    return pid > 1 && !program.isEmpty() && processUser(pid) == ::getuid() && processProgram(pid) == program;
}

// The process that holds the service's pid file (the program takes it at
// its start, however it was started).
struct Holder {
    enum class Kind {
        None,
        Service,
        Other,
        Unknown
    } kind = Kind::None;
    qint64 pid = 0;
    QString error;
};

Holder holderOf(const Service& service)
{
    const QDeadlineTimer deadline(PidWriteLimitMs);
    for (;;) {
        const PidFile::Holder held = PidFile::holder(pidFilePath(service));
        if (!held.error.isEmpty())
            return {Holder::Kind::Unknown, 0, held.error};
        if (!held.held)
            return {};
        if (isServiceProcess(held.pid, service))
            return {Holder::Kind::Service, held.pid, {}};
        // A program that has just taken the file writes its pid right after.
        if (deadline.hasExpired())
            return {Holder::Kind::Other, held.pid, {}};
        QThread::msleep(PollMs);
    }
}

// "its pid file ... is held by ...": a holder that is not the service's program.
QString heldByOther(const Service& service, const Holder& holder)
{
    return QStringLiteral("its pid file %1 is held by %2, which is not %3 run by this user.")
        .arg(pidFilePath(service), holder.pid > 0 ? QStringLiteral("process %1").arg(holder.pid) : QStringLiteral("a process that wrote no pid there"), service.program);
}

// What a start finds in the pid file: the service's program holds it and runs
// already (true); any other holder fails the start, as error says (nothing);
// none, or a file that cannot be read, leaves the start to go on (false).
std::optional<bool> runsAlready(const Service& service, const Holder& holder, QString* error)
{
    if (holder.kind == Holder::Kind::Service)
        return true;
    if (holder.kind != Holder::Kind::Other)
        return false;
    setError(error, QStringLiteral("The service %1 was not started: %2").arg(service.name, heldByOther(service, holder)));
    return std::nullopt;
}

bool stillHolds(const Service& service, qint64 pid)
{
    const PidFile::Holder held = PidFile::holder(pidFilePath(service));
    return held.held && held.pid == pid;
}

// Stops the process that holds the service's pid file, when it is the
// service's program run by this user; waits for its end until deadline.
bool stopHolder(const Service& service, const QDeadlineTimer& deadline, qint64 limitMs, QString* error,
                bool* stillStopping)
{
    const Holder holder = holderOf(service);
    switch (holder.kind) {
    case Holder::Kind::None:
        return true;
    case Holder::Kind::Unknown:
        return setError(error, QStringLiteral("The service %1 could not be stopped: %2").arg(service.name, holder.error));
    case Holder::Kind::Other:
        return setError(error, QStringLiteral("The service %1 could not be stopped: %2").arg(service.name, heldByOther(service, holder)));
    case Holder::Kind::Service:
        break;
    }
    const std::optional<quint64> started = startTimeWhileRunning(holder.pid);
    if (::kill(pid_t(holder.pid), SIGTERM) != 0 && errno != ESRCH)
        return setError(error, QStringLiteral("The service %1 could not be stopped: no right to signal its "
                                              "process %2.")
                                   .arg(service.name)
                                   .arg(holder.pid));
    // The program lets its pid file go as its main returns, before its
    // process has ended: stopped once both are done.
    const auto runs = [&] {
        return stillHolds(service, holder.pid) || (started && startTimeWhileRunning(holder.pid) == started);
    };
    while (runs()) {
        if (deadline.hasExpired()) {
            if (stillStopping)
                *stillStopping = true;
            return setError(error, QStringLiteral("The service %1 did not stop within %2 seconds.").arg(service.name, seconds(limitMs)));
        }
        QThread::msleep(PollMs);
    }
    return true;
}

// Start and stop of one service take turns, across programs too: each holds
// an exclusive kernel lock (flock) on the lock file beside the pid file,
// which the kernel drops when its holder ends. The lock file is for its owner
// alone, never followed through a link, and a FIFO, a device or a folder in
// its place is refused at once (platform/LockFile.h).
class ServiceLock {
public:
    ServiceLock(const Service& service, qint64 limitMs)
    {
        const QString path = pidFilePath(service) + QStringLiteral(".lock");
        const QDeadlineTimer deadline(limitMs);
        for (;;) {
            const RegularFile::Opened opened = LockFile::open(path, O_RDONLY | O_CREAT);
            if (!opened.ok()) {
                m_failure = QStringLiteral("The lock file %1 of the service %2 cannot be opened: %3").arg(path, service.name, opened.why);
                return;
            }
            int code = 0;
            const bool taken = lock(opened.fd, deadline, &code);
            // A lock on a file replaced meanwhile excludes no one.
            if (taken && LockFile::stillAt(opened.fd, path)) {
                m_fd = opened.fd;
                return;
            }
            if (code != 0) {
                m_failure = QStringLiteral("The lock file %1 of the service %2 cannot be locked: %3").arg(path, service.name, QString::fromLocal8Bit(std::strerror(code)));
            } else if (!taken) {
                const qint64 holder = LockFile::holder(opened.fd).pid;
                m_failure = QStringLiteral("The service %1 is being started or stopped by another program: its "
                                           "lock file %2 is held by %3.")
                                .arg(service.name, path, holder > 0 ? QStringLiteral("process %1").arg(holder) : QStringLiteral("another process"));
            } else if (deadline.hasExpired()) {
                m_failure = QStringLiteral("The lock file %1 of the service %2 keeps being replaced.").arg(path, service.name);
            }
            ::close(opened.fd);
            if (!m_failure.isEmpty())
                return;
        }
    }
    ~ServiceLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ServiceLock(const ServiceLock&) = delete;
    ServiceLock& operator=(const ServiceLock&) = delete;

    bool locked() const { return m_fd >= 0; }
    QString failure() const { return m_failure; }

private:
    // Takes the exclusive lock on fd before deadline; false when the wait
    // passed it, or with *code set when the lock cannot be taken.
    static bool lock(int fd, const QDeadlineTimer& deadline, int* code)
    {
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                return true;
            if (errno != EWOULDBLOCK && errno != EINTR) {
                *code = errno;
                return false;
            }
            if (deadline.hasExpired())
                return false;
            QThread::msleep(PollMs);
        }
    }

    int m_fd = -1;
    QString m_failure;
};

// A service of the pid-file backend is installed when its program is there.
bool checkPidFileService(const Service& service, QString* error)
{
    if (unitNameFor(service.name) && !QFileInfo::exists(service.program))
        return setError(error, notInstalled(service));
    return validate(service, false, error);
}

// Why the service's program cannot run now, as the service says; empty when it can.
QString startProblem(const Service& service)
{
    if (!service.startProblem)
        return {};
    const std::optional<QString> problem = service.startProblem();
    return problem ? QStringLiteral("The service %1 was not started: %2").arg(service.name, *problem) : QString();
}

// The error output file of a program being started: what it wrote since the
// start began, from offset on.
struct ErrorOutput {
    int fd;
    off_t offset;
};

// The last line the program wrote to its error output since its start (its
// reason to end at once), or where to look.
QString saidSince(const ErrorOutput& output, const Service& service)
{
    constexpr off_t Tail = 4096;
    const off_t end = ::lseek(output.fd, 0, SEEK_END);
    const off_t from = qMax(output.offset, end - Tail);
    QByteArray text(qMax<off_t>(end - from, 0), '\0');
    const ssize_t length = text.isEmpty() ? 0 : ::pread(output.fd, text.data(), size_t(text.size()), from);
    const QList<QByteArray> lines = text.left(qMax<ssize_t>(length, 0)).trimmed().split('\n');
    if (!lines.last().trimmed().isEmpty())
        return QStringLiteral("it said: ") + QString::fromLocal8Bit(lines.last().trimmed());
    return QStringLiteral("it wrote nothing to its error output file %1.").arg(errorFilePath(service));
}

// Waits until the program started as pid holds its pid file, at most until
// deadline: started then.
bool awaitPidFile(const Service& service, qint64 pid, const QDeadlineTimer& deadline, qint64 limitMs,
                  const ErrorOutput& said, QString* error)
{
    for (;;) {
        if (stillHolds(service, pid))
            return true;
        if (!isServiceProcess(pid, service)) {
            // A copy started beside it at the same moment runs in its place;
            // any other holder made it end at once.
            const Holder now = holderOf(service);
            if (now.kind == Holder::Kind::Service)
                return true;
            const QString why = now.kind == Holder::Kind::Other ? heldByOther(service, now) : saidSince(said, service);
            return setError(error, QStringLiteral("The service %1 ended at once after its start: %2").arg(service.name, why));
        }
        if (deadline.hasExpired())
            break;
        QThread::msleep(PollMs);
    }
    // A copy that never takes its pid file could never be stopped: end it again.
    ::kill(pid_t(pid), SIGTERM);
    return setError(error, QStringLiteral("The service %1 was not started: it did not take its pid file %2 within %3 "
                                          "seconds.")
                               .arg(service.name, pidFilePath(service), seconds(limitMs)));
}

bool pidFileStart(const Service& service, qint64 limitMs, QString* error)
{
    if (!checkPidFileService(service, error))
        return false;
    const QDeadlineTimer deadline(limitMs);
    const ServiceLock lock(service, limitMs);
    if (!lock.locked())
        return setError(error, lock.failure());
    const Holder holder = holderOf(service);
    const std::optional<bool> runs = runsAlready(service, holder, error);
    if (!runs || *runs)
        return runs.has_value();
    // The program ends at once when it cannot take its pid file: say why before.
    const QString pidProblem = holder.error.isEmpty() ? PidFile::writeProblem(pidFilePath(service)) : holder.error;
    if (!pidProblem.isEmpty())
        return setError(error, QStringLiteral("The service %1 was not started: its pid file cannot be written. %2").arg(service.name, pidProblem));
    if (const QString problem = startProblem(service); !problem.isEmpty())
        return setError(error, problem);

    // Its error output goes to a file of its own, not to whoever started it;
    // never through a link of either kind, whose target the start would
    // write and whose mode it would set. Read back, it says why a program
    // that ended at once did.
    const RegularFile::Opened errors = RegularFile::open(errorFilePath(service), O_RDWR | O_CREAT | O_APPEND,
                                                         RegularFile::Links::RefuseAny, 0600);
    if (!errors.ok())
        return setError(error, QStringLiteral("The service %1 was not started: its error output file %2 cannot be "
                                              "written: %3")
                                   .arg(service.name, errorFilePath(service), errors.why));
    ::fchmod(errors.fd, 0600);

    Process::Options options;
    options.wait = false;
    options.newSession = true;
    options.errorOutput = errors.fd;
    options.environment = service.environment;
    options.workingDirectory = QFileInfo(service.program).path();
    const ErrorOutput said{errors.fd, ::lseek(errors.fd, 0, SEEK_END)};
    const Process::Result started = Process::run(service.program, service.arguments, options);
    const bool held = started.started && awaitPidFile(service, started.pid, deadline, limitMs, said, error);
    ::close(errors.fd);
    if (!started.started)
        return setError(error, QStringLiteral("The service %1 could not be started: %2").arg(service.name, started.error));
    return held;
}

bool pidFileStop(const Service& service, qint64 limitMs, QString* error, bool* stillStopping)
{
    if (!checkPidFileService(service, error))
        return false;
    const QDeadlineTimer deadline(limitMs);
    const ServiceLock lock(service, limitMs);
    if (!lock.locked())
        return setError(error, lock.failure());
    return stopHolder(service, deadline, limitMs, error, stillStopping);
}

// Whether a copy of the service's program holds its pid file, however it
// was started; nothing when that cannot be told.
std::optional<bool> holderRuns(const Service& service, QString* error)
{
    const PidFile::Holder held = PidFile::holder(pidFilePath(service));
    if (!held.error.isEmpty()) {
        setError(error, QStringLiteral("The state of the service %1 is not known: %2").arg(service.name, held.error));
        return std::nullopt;
    }
    return held.held;
}

std::optional<State> pidFileStatus(const Service& service, QString* error)
{
    if (unitNameFor(service.name) && !QFileInfo::exists(service.program))
        return State::NotInstalled;
    if (!validate(service, false, error))
        return std::nullopt;
    const std::optional<bool> runs = holderRuns(service, error);
    if (!runs)
        return std::nullopt;
    return *runs ? State::Running : State::Stopped;
}

} // namespace

Backend backend()
{
    const QString chosen = qEnvironmentVariable("ORVANE_SERVICE_BACKEND");
    if (chosen == QLatin1String("systemd"))
        return Backend::Systemd;
    if (chosen == QLatin1String("pidfile"))
        return Backend::PidFile;
    return QFileInfo(QStringLiteral("/run/systemd/system")).isDir() ? Backend::Systemd : Backend::PidFile;
}

QString systemdFolder()
{
    const QString folder = qEnvironmentVariable("ORVANE_SYSTEMD_DIR");
    return folder.isEmpty() ? DefaultSystemdFolder : folder;
}

std::optional<QString> unitNameFor(const QString& serviceName)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$"));
    if (serviceName.size() > MaxNameLength || !pattern.match(serviceName).hasMatch())
        return std::nullopt;
    // A capital that follows a small letter or a digit begins a word.
    QString unit;
    for (int i = 0; i < serviceName.size(); ++i) {
        const QChar c = serviceName.at(i);
        if (i > 0 && c.isUpper() && !serviceName.at(i - 1).isUpper())
            unit += QLatin1Char('-');
        unit += c.toLower();
    }
    return unit + QStringLiteral(".service");
}

QString pidFilePath(const Service& service)
{
    return pidFilePath(QFileInfo(service.program).path(), service.name);
}

QString pidFilePath(const QString& folder, const QString& serviceName)
{
    return QDir(folder).filePath(serviceName + QStringLiteral(".pid"));
}

QString errorFilePath(const Service& service)
{
    return QDir(QFileInfo(service.program).path()).filePath(service.name + QStringLiteral(".errors.log"));
}

std::optional<QString> unitText(const Service& service, QString* error)
{
    if (!validate(service, true, error))
        return std::nullopt;
    QStringList command{unitQuoted(service.program, true)};
    for (const QString& argument : service.arguments)
        command.append(unitQuoted(argument, true));
    // "%" is doubled for systemd's specifiers.
    QString description = service.description.isEmpty() ? QStringLiteral("Orvane service ") + service.name
                                                        : service.description;
    description.replace(QLatin1Char('%'), QStringLiteral("%%"));
    QString text = QStringLiteral("[Unit]\n"
                                  "Description=%1\n"
                                  "After=network-online.target\n"
                                  "Wants=network-online.target\n"
                                  "\n"
                                  "[Service]\n"
                                  "Type=simple\n"
                                  "ExecStart=%2\n"
                                  "User=%3\n")
                       .arg(description, command.join(QLatin1Char(' ')), service.user);
    for (const auto& [name, value] : service.environment)
        text += QStringLiteral("Environment=%1\n").arg(unitQuoted(name + QLatin1Char('=') + value, false));
    // A pause before the next start, so a fault that ends every start costs
    // little; with it systemd's default start limit (5 starts in 10 s) is
    // never reached, so a service that keeps failing keeps being tried.
    if (service.restartAfterFault) {
        text += QStringLiteral("Restart=on-failure\n"
                               "RestartSec=5\n");
        QStringList statuses;
        for (const int status : service.notRestarted)
            statuses << QString::number(status);
        if (!statuses.isEmpty())
            text += QStringLiteral("RestartPreventExitStatus=%1\n").arg(statuses.join(QLatin1Char(' ')));
    }
    // A service stops within its own time-outs (a server that stops
    // answering holds none of its calls longer): systemd waits that long
    // for it before it kills it.
    text += QStringLiteral("KillSignal=SIGTERM\n"
                           "TimeoutStopSec=30\n"
                           "\n"
                           "[Install]\n"
                           "WantedBy=multi-user.target\n");
    return text;
}

void setSystemctlProgram(const QString& program)
{
    systemctlOverride() = program;
}

bool install(const Service& service, QString* error)
{
    if (backend() == Backend::Systemd)
        return systemdInstall(service, error);
    return validate(service, false, error);
}

bool enable(const Service& service, QString* error)
{
    if (backend() != Backend::Systemd)
        return validate(service, false, error);
    if (!unitNameFor(service.name))
        return validate(service, true, error);
    if (!QFileInfo::exists(unitPath(service)))
        return setError(error, notInstalled(service));
    const QStringList arguments{QStringLiteral("enable"), *unitNameFor(service.name)};
    const QString failure = systemctlFailure(runSystemctl(arguments, QueryLimitMs), arguments, QueryLimitMs);
    if (failure.isEmpty())
        return true;
    return setError(error, QStringLiteral("The service %1 could not be enabled: %2").arg(service.name, failure));
}

bool start(const Service& service, qint64 limitMs, QString* error)
{
    if (backend() == Backend::Systemd) {
        if (!unitNameFor(service.name))
            return validate(service, true, error);
        // A copy started by hand runs already; with any other holder of the
        // pid file the unit's would end at once.
        const std::optional<bool> runs = runsAlready(service, holderOf(service), error);
        if (!runs || *runs)
            return runs.has_value();
        if (const QString problem = startProblem(service); !problem.isEmpty())
            return setError(error, problem);
        return systemdControl(service, QStringLiteral("start"), QStringLiteral("started"), limitMs, error);
    }
    return pidFileStart(service, limitMs, error);
}

bool stop(const Service& service, qint64 limitMs, QString* error, bool* stillStopping)
{
    if (stillStopping)
        *stillStopping = false;
    if (backend() == Backend::Systemd) {
        if (!unitNameFor(service.name))
            return validate(service, true, error);
        const QDeadlineTimer deadline(limitMs);
        const bool installed = QFileInfo::exists(unitPath(service));
        if (installed
            && !systemdControl(service, QStringLiteral("stop"), QStringLiteral("stopped"), limitMs, error, stillStopping))
            return false;
        // Then a copy started by hand, which systemd does not know.
        if (!stopHolder(service, deadline, limitMs, error, stillStopping))
            return false;
        return installed || setError(error, notInstalled(service));
    }
    return pidFileStop(service, limitMs, error, stillStopping);
}

std::optional<State> status(const Service& service, QString* error)
{
    if (backend() == Backend::Systemd) {
        if (!unitNameFor(service.name)) {
            validate(service, true, error);
            return std::nullopt;
        }
        const std::optional<State> state = systemdStatus(service, error);
        if (!state || state == State::Running)
            return state;
        // A copy started by hand runs, whatever systemd knows of the unit.
        const std::optional<bool> runs = holderRuns(service, error);
        if (!runs)
            return std::nullopt;
        return *runs ? State::Running : *state;
    }
    return pidFileStatus(service, error);
}

} // namespace Services
