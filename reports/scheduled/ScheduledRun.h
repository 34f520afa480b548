#pragma once

#include <QString>

// Runs one scheduled report unattended: builds it as CSV and files it in
// outputLocation (output "File") or mails it; reads the task's filters from
// the task file itself. Shows no window. False, with the reason in *error,
// when the report was not run.
bool RunScheduledReport(const QString& report, const QString& user, const QString& output,
                        const QString& outputLocation, const QString& taskPath, QString* error);

inline const QString ScheduledReportsNotAvailable =
    QStringLiteral("Scheduled reports are not available in this version of Orvane Reports.");
