#pragma once

#include "reports/scheduled/ScheduledRun.h"
#include "reports/shell/StartMode.h"

#include <QString>

namespace Reports {

// The reports tool started by a scheduled task: the start-up steps and the
// mode's run, with no window. Messages go to standard error (the message
// box service in its standard-error mode). Returns the exit code: 0 when the
// run is done (an argument naming neither mode does nothing and is done),
// non-zero when the server address is not set, a folder of the installation
// is missing, the backup failed or wrote a value with "?" in it, or the
// scheduled report was not made or not delivered (its reason on standard
// error). A scheduled report whose query selects no call is done.
int runWithoutWindows(const QString& argumentText);

// The two modes on their own, after the start-up steps.
ScheduledRunResult runScheduledMode(const QString& taskPath);
// The backup mode's exit code; its failure, or the rows it could not write
// whole, on standard error.
int runBackupMode();

namespace ExitCode {
constexpr int Done = 0;
constexpr int BackupFailed = 1;
constexpr int NoServerAddress = 2;
constexpr int InstallationIncomplete = 3;
constexpr int ScheduledReportFailed = 4;
constexpr int BackupLossy = 5; // written, but some values with "?" in place of characters
} // namespace ExitCode

inline const QString NoServerAddressMessage = QStringLiteral(
    "The database server address is not set. Start Orvane Reports without arguments to enter it.");

} // namespace Reports
