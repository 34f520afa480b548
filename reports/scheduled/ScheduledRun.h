#pragma once

#include <QString>

// Runs one scheduled report unattended: builds it as CSV and files it in
// outputLocation (output "File") or mails it; reads the task's filters from
// the task file itself. Shows no window and always returns.
void RunScheduledReport(const QString& report, const QString& user, const QString& output,
                        const QString& outputLocation, const QString& taskPath);
