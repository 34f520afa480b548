#pragma once

#include "shared/DatabaseSettings.h"
#include "shared/DebugLog.h"
#include "shared/RunLock.h"
#include "shared/Settings.h"
#include "shared/Version.h"

#include <QString>
#include <QTime>

#include <functional>

namespace Loaders {

// The version both loaders write at every start.
inline const QString LoaderVersion = QString::fromLatin1(OrvaneVersion);

// What differs between the processor and the importer.
struct LoaderProgram {
    Setting version;         // ProcessorVersion: written at every start
    QString componentName;   // "Orvane Processor Service", in the debug log's header
    QString taskName;        // "Orvane Processor": the daily task
    QTime taskTime;          // 00:01
    QString executableName;  // "orvane_processor", in the program's folder
    bool switchable = false; // the importer: registry Importer "0" switches it off
};

// How long the loaders wait for any one answer of their database server (and
// for a connection to open) before they give the run up and its next run
// settles what it left (DatabaseSettings::answerLimit). Their longest healthy
// calls answer within seconds even on large tables: a multi-row INSERT of a
// few thousand rows, a COMMIT of one file or one batch, a page of raw rows
// read by key, ANALYZE (which samples rows).
inline constexpr int AnswerLimitS = DatabaseSettings::DefaultAnswerLimitS;

// How a day's work ended; its value is the program's exit status.
enum class RunResult {
    Done = 0,           // the work ended normally
    Failed = 1,         // something failed; the log says what
    AlreadyRunning = 2, // another run holds the run lock: nothing was touched
};

const LoaderProgram& processorProgram();
const LoaderProgram& importerProgram();

// The start-up both loaders share: version, settings, debug log, then the
// first run (the daily task is created, Set becomes "A") or the work path.
class ServiceStartup {
public:
    enum class Path {
        SwitchedOff, // the importer with Importer "0": nothing more is done
        FirstRun,    // the daily task was created (or failed: see error()); no work
        Work,        // settings loaded, LostCalls read: the day's work runs
    };

    ServiceStartup(const LoaderProgram& program, const QString& programFolder);
    ~ServiceStartup(); // closes the debug log
    ServiceStartup(const ServiceStartup&) = delete;
    ServiceStartup& operator=(const ServiceStartup&) = delete;

    // Writes Version, reads DBIP, Set, DBType, SQLUser and SQLPass (with their
    // defaults) and DebugLogging, opens the debug log when asked, and takes the
    // first-run or the work path (where AnswerLimit and LostCalls are read). A
    // first run whose task cannot be created leaves Set empty (the next start
    // tries again) and sets error().
    Path start();

    // One debug-log line while debugLogOn().
    void log(const QString& line);
    // A line for the operator: the debug log and standard error.
    void report(const QString& line);

    // Takes the program's run lock (named after its daily task) on the
    // database of connectionString, with timeouts(), before the work touches
    // anything. When another run holds it, that is reported; the caller ends
    // the run (RunResult::AlreadyRunning) and reports a failure its own way.
    RunLock::Result takeRunLock(RunLock& lock, const QString& connectionString);

    // The loaders' connections' time-outs: AnswerLimit's for opening and for
    // each call.
    DatabaseSettings::Timeouts timeouts() const { return {m_answerLimitS, m_answerLimitS}; }

    // Registry DebugLogging is "1".
    bool debugLogOn() const { return m_debugLogOn; }
    // Registry LostCalls is not "0": unanswered calls are kept.
    bool lostCallsOn() const { return m_lostCallsOn; }

    const LoaderProgram& program() const { return m_program; }
    const QString& folder() const { return m_folder; }
    // Why the first run failed; empty when it did not.
    const QString& error() const { return m_error; }

private:
    bool createDailyTask();

    LoaderProgram m_program;
    QString m_folder;
    DebugLog m_log;
    QString m_error;
    bool m_debugLogOn = false;
    bool m_lostCallsOn = true;
    int m_answerLimitS = AnswerLimitS;
};

// A whole loader run: the start-up, then work() on the work path. Returns the
// exit status: 0 when the run ended normally, 1 when the first run could not
// create its task, otherwise what work() returned.
int runLoader(const LoaderProgram& program, const QString& programFolder,
              const std::function<RunResult(ServiceStartup&)>& work);

} // namespace Loaders
