/*
 * Runs the reports tool without its windows. runWithoutWindows loads the settings and preferences,
 * checks the server address and the installation's folders, and only then picks the mode from the
 * argument text. A scheduled task goes through RunScheduledReport with values read from its task
 * file, and the backup mode goes through Backup::writeAutomatedBackup. Each failure is shown
 * through MessageBox and ends in its own ExitCode.
 */
#include "reports/shell/CommandLineRun.h"

#include "platform/MessageBox.h"
#include "reports/backup/BackupWriter.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "reports/shell/StartupSteps.h"
#include "shared/Modini.h"

namespace Reports {

ScheduledRunResult runScheduledMode(const QString& taskPath)
{
    const QString section = QStringLiteral("General");
    // The four values come from the task file's General section; the task path is passed on as
    // well.
    return RunScheduledReport(ReadIni(section, QStringLiteral("Report"), taskPath),
                              ReadIni(section, QStringLiteral("User"), taskPath),
                              ReadIni(section, QStringLiteral("Output"), taskPath),
                              ReadIni(section, QStringLiteral("OutputLocation"), taskPath), taskPath);
}

int runBackupMode()
{
    const Backup::Outcome outcome = Backup::writeAutomatedBackup(programFolder());
    if (!outcome.written) {
        MessageBox::show(QStringLiteral("The automatic backup failed: ") + outcome.error, ReportsTitle,
                         MessageBox::Icon::Critical);
        return ExitCode::BackupFailed;
    }
    // Lossy rows are checked only after the failure case, so BackupLossy means the backup was
    // still written.
    if (!outcome.lossy.isEmpty()) {
        MessageBox::show(Backup::lossyRowsText(outcome.lossy), ReportsTitle, MessageBox::Icon::Exclamation);
        return ExitCode::BackupLossy;
    }
    return ExitCode::Done;
}

int runWithoutWindows(const QString& argumentText)
{
    Session session;
    StartupSteps::loadSettings();
    StartupSteps::loadPreferences(session);
    if (!StartupSteps::readServerAddress()) {
        MessageBox::show(NoServerAddressMessage, ReportsTitle, MessageBox::Icon::Critical);
        return ExitCode::NoServerAddress;
    }
    const QStringList missing = StartupSteps::missingFolders(session.ReportsLocation);
    // Every missing folder gets its own message before the run stops, not just the first one
    // found.
    for (const QString& folder : missing) {
        MessageBox::show(StartupSteps::missingFolderMessage(folder), ReportsTitle, MessageBox::Icon::Critical);
    }
    if (!missing.isEmpty())
        return ExitCode::InstallationIncomplete;

    const StartMode mode = decideStartMode(argumentText);
    switch (mode.kind) {
    case StartMode::Kind::ScheduledReport: {
        const ScheduledRunResult result = runScheduledMode(mode.taskPath);
        // succeeded counts NoData as success, so a task whose query selects no call exits with
        // Done.
        if (!result.succeeded()) {
            MessageBox::show(result.error, ReportsTitle, MessageBox::Icon::Critical);
            return ExitCode::ScheduledReportFailed;
        }
        break;
    }
    case StartMode::Kind::Backup:
        return runBackupMode();
    case StartMode::Kind::Interactive:
    // Neither of these runs anything here; both exit with Done.
    case StartMode::Kind::Nothing:
        break;
    }
    return ExitCode::Done;
}

} // namespace Reports
