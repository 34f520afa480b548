#include "reports/shell/CommandLineRun.h"

#include "platform/MessageBox.h"
#include "reports/backup/BackupWriter.h"
#include "reports/scheduled/ScheduledRun.h"
#include "reports/shell/ProgramValues.h"
#include "reports/shell/StartupSteps.h"
#include "shared/Modini.h"

void runScheduledMode(const QString& taskPath)
{
    const QString section = QStringLiteral("General");
    RunScheduledReport(ReadIni(section, QStringLiteral("Report"), taskPath),
                       ReadIni(section, QStringLiteral("User"), taskPath),
                       ReadIni(section, QStringLiteral("Output"), taskPath),
                       ReadIni(section, QStringLiteral("OutputLocation"), taskPath), taskPath);
}

bool runBackupMode(QString* error)
{
    return Backup::writeAutomatedBackup(programFolder(), error);
}

int runWithoutWindows(const QString& argumentText)
{
    StartupSteps::loadSettings();
    StartupSteps::loadPreferences();
    if (!StartupSteps::readServerAddress()) {
        MessageBox::show(NoServerAddressMessage, ReportsTitle, MessageBox::Icon::Critical);
        return ExitCode::NoServerAddress;
    }
    const QStringList missing = StartupSteps::missingFolders();
    for (const QString& folder : missing) {
        MessageBox::show(StartupSteps::ReinstallMessage + QStringLiteral(" Missing folder: ") + folder,
                         ReportsTitle, MessageBox::Icon::Critical);
    }
    if (!missing.isEmpty())
        return ExitCode::InstallationIncomplete;

    const StartMode mode = decideStartMode(argumentText);
    switch (mode.kind) {
    case StartMode::Kind::ScheduledReport:
        runScheduledMode(mode.taskPath);
        break;
    case StartMode::Kind::Backup: {
        QString error;
        if (!runBackupMode(&error)) {
            MessageBox::show(QStringLiteral("The automatic backup failed: ") + error, ReportsTitle,
                             MessageBox::Icon::Critical);
            return ExitCode::BackupFailed;
        }
        break;
    }
    case StartMode::Kind::Interactive:
    case StartMode::Kind::Nothing:
        break;
    }
    return ExitCode::Done;
}
