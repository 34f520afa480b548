#pragma once

#include "reports/shell/StartMode.h"

#include <QString>

// The reports tool started by a scheduled task: the start-up steps and the
// mode's run, with no window. Messages go to standard error (the message
// box service in its standard-error mode). Returns the exit code: 0 when the
// run is done (an argument naming neither mode does nothing and is done),
// non-zero when the server address is not set, a folder of the installation
// is missing, or the backup failed.
int runWithoutWindows(const QString& argumentText);

// The two modes on their own, after the start-up steps.
void runScheduledMode(const QString& taskPath);
bool runBackupMode(QString* error);

namespace ExitCode {
constexpr int Done = 0;
constexpr int BackupFailed = 1;
constexpr int NoServerAddress = 2;
constexpr int InstallationIncomplete = 3;
} // namespace ExitCode

inline const QString NoServerAddressMessage = QStringLiteral(
    "The database server address is not set. Start Orvane Reports without arguments to enter it.");
