#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Services: programs that run on their own until stopped. Where systemd runs
// (/run/systemd/system exists) a service is the systemd unit named after it
// ("OrvaneCollect" is orvane-collect.service) in the unit folder
// (ORVANE_SYSTEMD_DIR, default /etc/systemd/system); elsewhere it is a
// detached process. ORVANE_SERVICE_BACKEND ("systemd" or "pidfile")
// overrides the choice.
//
// The program of a service holds its pid file (<name>.pid in the program's
// folder, platform/PidFile.h) for as long as it runs, however it was
// started, and ends at once when another copy holds it. So on either
// backend a copy started by hand counts as running: status finds it, start
// starts no second one and stop ends it, but only when the holder is the
// service's program run by this user. A start that finds the pid file held
// by any other process fails and names it. A pid file, its lock file or the
// error output file that is a link or not a regular file is refused, so the
// program is not started.
//
//   const Services::Service collector{"OrvaneCollect", "/opt/orvane/Collector/orvane_collector"};
//   QString error;
//   if (!Services::stop(collector, 60000, &error)) report(error);
//
// Every operation blocks until it is done or its limit has passed, so a
// window runs it off its own thread. Each returns success or a clear error.
namespace Services {

enum class Backend {
    Systemd,
    PidFile
};

enum class State {
    NotInstalled, // no unit file (systemd) or no program to run (pid file)
    Stopped,
    Running,
};

struct Service {
    QString name;    // "OrvaneCollect": a letter, then letters and digits
    QString program; // absolute path of an executable file
    QStringList arguments;
    QString user; // the account a systemd unit runs as
    // Variables the program needs in its environment (ORVANE_REGISTRY, say).
    QList<QPair<QString, QString>> environment;
    // What the service is, for the service manager's listings; empty gives
    // "Orvane service <name>".
    QString description = {};
    // Why the program cannot run now (its settings cannot be read, say);
    // nothing when it can. A start asks it before it starts the program and
    // starts nothing when there is a reason.
    std::function<std::optional<QString>()> startProblem = {};
    // systemd: the program is started again a few seconds after it ends by
    // a fault (a non-zero exit, a signal other than a stop), never after a
    // stop; an exit with one of notRestarted says it cannot run here, and
    // starting it again would end the same way. Without systemd nothing
    // starts it again.
    bool restartAfterFault = false;
    QList<int> notRestarted = {}; // exit statuses, 1 to 255
};

// The backend in use: ORVANE_SERVICE_BACKEND when it names one, else systemd
// where it runs.
Backend backend();

// The folder of the unit files.
QString systemdFolder();

// The unit's file name for a service name ("OrvaneCollect" gives
// "orvane-collect.service"); nothing for a name that cannot be one.
std::optional<QString> unitNameFor(const QString& serviceName);

// The pid file the service's program holds: <name>.pid beside the program.
QString pidFilePath(const Service& service);
QString pidFilePath(const QString& folder, const QString& serviceName);

// Where the pid-file backend sends the error output of the program it
// starts: <name>.errors.log beside the program, appended to, for its owner
// alone. The program's input and output are the null device.
QString errorFilePath(const Service& service);

// The unit file's text (the validation of install() applies).
std::optional<QString> unitText(const Service& service, QString* error = nullptr);

// The systemctl program the systemd backend runs; empty: "systemctl" on the
// search path. Tests put a stand-in there.
void setSystemctlProgram(const QString& program);

// systemd: writes the unit and reloads systemd's units. Pid file: checks the
// service can be run. Neither starts it.
bool install(const Service& service, QString* error = nullptr);

// systemd: enables the unit, so it starts with the machine; it is not
// started now. Pid file: there is no start with the machine; checks the
// service can be run.
bool enable(const Service& service, QString* error = nullptr);

// Starts the service unless it runs already (a second copy is never run).
// It runs already only when its pid file's holder is the service's program
// run by this user; any other holder fails the start. Pid file: waits until
// the program holds its pid file, at most limitMs.
bool start(const Service& service, qint64 limitMs, QString* error = nullptr);

// Stops the service and waits for its end (its process gone, or a zombie its
// parent has still to reap), at most limitMs. A service that
// does not run is stopped already. A holder of the pid file that is not the
// service's program run by this user is never signalled: the stop fails.
// stillStopping, when given, tells a failed stop whose service was asked to
// stop but had not ended within the limit: it may end at any moment.
bool stop(const Service& service, qint64 limitMs, QString* error = nullptr, bool* stillStopping = nullptr);

// Whether the service is installed and runs; nothing when that cannot be told.
std::optional<State> status(const Service& service, QString* error = nullptr);

} // namespace Services
