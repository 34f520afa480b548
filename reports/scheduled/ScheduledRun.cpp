#include "reports/scheduled/ScheduledRun.h"

// The unattended report run is not built yet: the call is accepted and does
// nothing.
void RunScheduledReport(const QString& report, const QString& user, const QString& output,
                        const QString& outputLocation, const QString& taskPath)
{
    Q_UNUSED(report);
    Q_UNUSED(user);
    Q_UNUSED(output);
    Q_UNUSED(outputLocation);
    Q_UNUSED(taskPath);
}
