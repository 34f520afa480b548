#include "platform/Services.h"

#include "platform/Process.h"
#include "platform/SafeValues.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <limits>

namespace Services {

namespace {

const QString DefaultSystemdFolder = QStringLiteral("/etc/systemd/system");
constexpr int MaxNameLength = 64;
// daemon-reload and is-active answer at once; this only bounds a hung systemd.
constexpr qint64 QueryLimitMs = 30000;
// How often a stop looks whether the process has ended.
constexpr unsigned long PollMs = 50;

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
        return setError(error, QStringLiteral("The service %1 cannot be installed: %2")
                                   .arg(service.name, file.errorString()));
    file.write(text->toUtf8());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    if (!file.commit())
        return setError(error, QStringLiteral("The service %1 cannot be installed: %2")
                                   .arg(service.name, file.errorString()));
    const QStringList reload{QStringLiteral("daemon-reload")};
    const QString failure = systemctlFailure(runSystemctl(reload, QueryLimitMs), reload, QueryLimitMs);
    if (!failure.isEmpty())
        return setError(error, QStringLiteral("The service %1 was written but systemd did not reload it: %2")
                                   .arg(service.name, failure));
    return true;
}

bool systemdControl(const Service& service, const QString& verb, const QString& done, qint64 limitMs,
                    QString* error)
{
    if (!QFileInfo::exists(unitPath(service)))
        return setError(error, notInstalled(service));
    const QStringList arguments{verb, *unitNameFor(service.name)};
    const QString failure = systemctlFailure(runSystemctl(arguments, limitMs), arguments, limitMs);
    if (failure.isEmpty())
        return true;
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
    setError(error, QStringLiteral("The state of the service %1 is not known: %2")
                        .arg(service.name, systemctlFailure(result, arguments, QueryLimitMs)));
    return std::nullopt;
}

// ---- pid file ----

// The program a process runs, as /proc shows it; empty when the process is
// gone (a zombie included) or cannot be looked at.
QString processProgram(qint64 pid)
{
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    QString program = QFile::symLinkTarget(proc + QStringLiteral("exe"));
    if (!program.isEmpty()) {
        // A program file replaced while the process runs shows as "(deleted)".
        const QString deleted = QStringLiteral(" (deleted)");
        if (program.endsWith(deleted))
            program.chop(deleted.size());
        return program;
    }
    // Another account's process hides its program, not its command line.
    QFile commandLine(proc + QStringLiteral("cmdline"));
    if (!commandLine.open(QIODevice::ReadOnly))
        return {};
    const QByteArray words = commandLine.readAll();
    return QFileInfo(QString::fromLocal8Bit(words.left(words.indexOf('\0')))).canonicalFilePath();
}

// The process the pid file names, when it still runs the service's program.
std::optional<qint64> runningPid(const Service& service)
{
    QFile file(pidFilePath(service));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    const QString text = QString::fromLatin1(file.read(32)).trimmed();
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const qint64 pid = text.toLongLong();
    if (pid <= 1)
        return std::nullopt;
    const QString program = QFileInfo(service.program).canonicalFilePath();
    if (program.isEmpty() || processProgram(pid) != program)
        return std::nullopt;
    return pid;
}

bool stillRuns(qint64 pid, const Service& service)
{
    const std::optional<qint64> running = runningPid(service);
    return running && *running == pid;
}

// Start and stop of one service take turns, across programs too.
class ServiceLock {
public:
    ServiceLock(const Service& service, qint64 limitMs) : m_lock(pidFilePath(service) + QStringLiteral(".lock"))
    {
        m_locked = m_lock.tryLock(int(std::clamp<qint64>(limitMs, 0, std::numeric_limits<int>::max())));
    }
    bool locked() const { return m_locked; }
    QString failure(const Service& service) const
    {
        if (m_lock.error() == QLockFile::LockFailedError)
            return QStringLiteral("The service %1 is being started or stopped by another program.").arg(service.name);
        return QStringLiteral("The lock file of the service %1 cannot be written in %2.")
            .arg(service.name, QFileInfo(service.program).path());
    }

private:
    QLockFile m_lock;
    bool m_locked = false;
};

// A service of the pid-file backend is installed when its program is there.
bool checkPidFileService(const Service& service, QString* error)
{
    if (unitNameFor(service.name) && !QFileInfo::exists(service.program))
        return setError(error, notInstalled(service));
    return validate(service, false, error);
}

bool pidFileStart(const Service& service, qint64 limitMs, QString* error)
{
    if (!checkPidFileService(service, error))
        return false;
    const ServiceLock lock(service, limitMs);
    if (!lock.locked())
        return setError(error, lock.failure(service));
    if (runningPid(service))
        return true;

    Process::Options options;
    options.wait = false;
    options.newSession = true;
    options.environment = service.environment;
    options.workingDirectory = QFileInfo(service.program).path();
    const Process::Result started = Process::run(service.program, service.arguments, options);
    if (!started.started)
        return setError(error, QStringLiteral("The service %1 could not be started: %2")
                                   .arg(service.name, started.error));

    // Written whole and renamed into place, so no one reads half a number.
    QSaveFile file(pidFilePath(service));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::number(started.pid) + '\n');
        if (file.commit())
            return true;
    }
    // A copy no pid file names could never be stopped: end it again.
    ::kill(pid_t(started.pid), SIGTERM);
    return setError(error, QStringLiteral("The service %1 was not started: its pid file cannot be written: %2")
                               .arg(service.name, file.errorString()));
}

bool pidFileStop(const Service& service, qint64 limitMs, QString* error)
{
    if (!checkPidFileService(service, error))
        return false;
    const QDeadlineTimer deadline(limitMs);
    const ServiceLock lock(service, limitMs);
    if (!lock.locked())
        return setError(error, lock.failure(service));
    const std::optional<qint64> pid = runningPid(service);
    if (!pid) {
        // Gone, or another program under a reused pid: stopped, and never signalled.
        QFile::remove(pidFilePath(service));
        return true;
    }
    if (::kill(pid_t(*pid), SIGTERM) != 0 && errno != ESRCH)
        return setError(error, QStringLiteral("The service %1 could not be stopped: no right to signal its "
                                              "process %2.")
                                   .arg(service.name)
                                   .arg(*pid));
    while (stillRuns(*pid, service)) {
        if (deadline.hasExpired())
            return setError(error, QStringLiteral("The service %1 did not stop within %2 seconds.")
                                       .arg(service.name, seconds(limitMs)));
        QThread::msleep(PollMs);
    }
    QFile::remove(pidFilePath(service));
    return true;
}

std::optional<State> pidFileStatus(const Service& service, QString* error)
{
    if (unitNameFor(service.name) && !QFileInfo::exists(service.program))
        return State::NotInstalled;
    if (!validate(service, false, error))
        return std::nullopt;
    return runningPid(service) ? State::Running : State::Stopped;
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
    return QDir(QFileInfo(service.program).path()).filePath(service.name + QStringLiteral(".pid"));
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
        return systemdControl(service, QStringLiteral("start"), QStringLiteral("started"), limitMs, error);
    }
    return pidFileStart(service, limitMs, error);
}

bool stop(const Service& service, qint64 limitMs, QString* error)
{
    if (backend() == Backend::Systemd) {
        if (!unitNameFor(service.name))
            return validate(service, true, error);
        return systemdControl(service, QStringLiteral("stop"), QStringLiteral("stopped"), limitMs, error);
    }
    return pidFileStop(service, limitMs, error);
}

std::optional<State> status(const Service& service, QString* error)
{
    if (backend() == Backend::Systemd) {
        if (!unitNameFor(service.name)) {
            validate(service, true, error);
            return std::nullopt;
        }
        return systemdStatus(service, error);
    }
    return pidFileStatus(service, error);
}

} // namespace Services
