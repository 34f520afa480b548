/*
 * Shared start-up of both loaders: each program is described by a static LoaderProgram, a
 * ServiceStartup runs the start checks in a fixed order and picks a path, and runLoader() turns
 * that path into an exit status or hands the started object to the work. Debug lines go to the log
 * only when DebugLogging is on; report() also writes standard error.
 */
#include "loaders/ServiceStartup.h"

#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Tasks.h"
#include "shared/DailyTasks.h"
#include "shared/Database.h"

#include <cstdio>
#include <optional>

namespace Loaders {

const LoaderProgram& processorProgram()
{
    static const LoaderProgram program{Setting::ProcessorVersion,
                                       QStringLiteral("Orvane Processor Service"),
                                       ProcessorDailyTask.name, ProcessorDailyTask.time,
                                       ProcessorDailyTask.executableName, false};
    return program;
}

const LoaderProgram& importerProgram()
{
    // Only the importer's program is switchable, so only it can take the SwitchedOff path.
    static const LoaderProgram program{Setting::ImporterVersion,
                                       QStringLiteral("Orvane Importer Service"),
                                       ImporterDailyTask.name, ImporterDailyTask.time,
                                       ImporterDailyTask.executableName, true};
    return program;
}

ServiceStartup::ServiceStartup(const LoaderProgram& program, const QString& programFolder)
    : m_program(program), m_folder(programFolder)
{
}

ServiceStartup::~ServiceStartup()
{
    m_log.close();
}

void ServiceStartup::log(const QString& line)
{
    if (m_debugLogOn)
        m_log.write(line);
}

void ServiceStartup::report(const QString& line)
{
    log(line);
    // Standard error gets the line as "<executable>: <line>", whether or not the debug log is on.
    std::fprintf(stderr, "%s: %s\n", qPrintable(m_program.executableName), qPrintable(line));
}

RunLock::Result ServiceStartup::takeRunLock(RunLock& lock, const QString& connectionString)
{
    const RunLock::Result result = lock.take(m_program.taskName, connectionString, timeouts());
    // Only Busy is reported here; any other result is left to the caller.
    if (result == RunLock::Result::Busy)
        report(lock.error());
    return result;
}

ServiceStartup::Path ServiceStartup::start()
{
    m_error.clear();
    // A version that cannot be written is reported but does not stop the start.
    if (Settings::write(m_program.version, LoaderVersion) != 0)
        report(Settings::notWritten(m_program.version));

    loadDatabaseSettings();
    const QString set = Settings::text(Setting::Set);
    // The switch is checked before the debug log opens, so a switched-off importer writes no log.
    if (m_program.switchable && Settings::isOff(Setting::Importer))
        return Path::SwitchedOff;

    m_debugLogOn = Settings::isOn(Setting::DebugLogging);
    if (m_debugLogOn) {
        QString error;
        // A log that cannot open is shown in a message box; the start goes on.
        if (!m_log.open(m_folder, m_program.componentName, LoaderVersion, &error))
            MessageBox::show(QStringLiteral("The debug log %1").arg(error), m_program.componentName,
                             MessageBox::Icon::Exclamation);
    }

    if (set.isEmpty()) {
        log(QStringLiteral("Creating Scheduled Task..."));
        // On failure Set stays empty, so the next start is a first run again, and m_error carries
        // the reason to runLoader().
        if (!createDailyTask()) {
            log(m_error);
            return Path::FirstRun;
        }
        // Without the mark the task is created again at the next start.
        if (Settings::write(Setting::Set, QStringLiteral("A")) != 0)
            report(Settings::notWritten(Setting::Set));
        return Path::FirstRun;
    }

    m_answerLimitS = DatabaseSettings::answerLimit();
    m_lostCallsOn = !Settings::isOff(Setting::LostCalls);
    log(m_lostCallsOn ? QStringLiteral("Lost Calls ON") : QStringLiteral("Lost Calls OFF"));
    return Path::Work;
}

// The program's own daily task, built as the setup wizard builds it.
bool ServiceStartup::createDailyTask()
{
    const Tasks::Task task = dailyTask({m_program.taskName, m_program.taskTime, m_program.executableName}, m_folder);
    QString error;
    if (Tasks::create(task, &error))
        return true;
    m_error = QStringLiteral("The daily task \"%1\" was not created: %2").arg(m_program.taskName, error);
    return false;
}

int runLoader(const LoaderProgram& program, const QString& programFolder,
              const std::function<RunResult(ServiceStartup&)>& work)
{
    // Settings that cannot be read are no first run: nothing is done.
    if (const std::optional<QString> problem = Registry::readProblem(Registry::Hive::LocalMachine)) {
        MessageBox::show(*problem, program.componentName, MessageBox::Icon::Exclamation);
        return int(RunResult::Failed);
    }
    ServiceStartup startup(program, programFolder);
    switch (startup.start()) {
    case ServiceStartup::Path::SwitchedOff:
        return 0;
    case ServiceStartup::Path::FirstRun:
        // A first run that created its task ends with 0; one that failed shows error() and ends
        // with 1.
        if (startup.error().isEmpty())
            return 0;
        MessageBox::show(startup.error(), program.componentName, MessageBox::Icon::Exclamation);
        return 1;
    case ServiceStartup::Path::Work:
        break;
    }
    // The work's RunResult becomes the exit status: 0, 1 or 2.
    return int(work(startup));
}

} // namespace Loaders
