#pragma once

#include "reports/backup/Restore.h"

#include <QString>

namespace Reports {

// What the backup and restore window does with a job's progress and end,
// without the window.
namespace BackupRestoreSteps {

// The progress panel's two bars.
struct Bars {
    int moduleMaximum = 100;
    int module = 0;
    int overallMaximum = 100;
    int overall = 0;
};

// A backup's progress: done of total rows of the table written; done equal to
// total marks the table complete (the module bar goes back to 0, the overall
// bar moves on when the table ends its group). An empty table leaves the
// module bar's maximum as it was.
void backupProgress(Bars& bars, qint64 done, qint64 total, const QString& tableName);

// A restore's progress: both bars count lines read, wrapping every 100.
void restoreProgress(Bars& bars, qint64 lines);

// How a restore that ran ends for the user.
struct RestoreEnd {
    bool complete = false; // the completion message, and the window unloads
    bool logRow = false;   // "Data Restored - <path>" is written
    QString message;       // for a restore that is not complete: what happened
};
RestoreEnd restoreEnd(const Backup::RestoreSummary& summary);

} // namespace BackupRestoreSteps

} // namespace Reports
