#include "reports/scheduled/ScheduledRun.h"

// Scheduled reports are not built yet: a task that names one is refused, so
// its scheduler sees the run fail instead of a report that never came.
bool RunScheduledReport(const QString& report, const QString& user, const QString& output,
                        const QString& outputLocation, const QString& taskPath, QString* error)
{
    Q_UNUSED(report);
    Q_UNUSED(user);
    Q_UNUSED(output);
    Q_UNUSED(outputLocation);
    Q_UNUSED(taskPath);
    if (error)
        *error = ScheduledReportsNotAvailable;
    return false;
}
