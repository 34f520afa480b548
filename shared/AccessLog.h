#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

// The audit row of the reports tool: one tbllogging row with the date, the
// time (hours and minutes), the logged-in user and the event text.
namespace AccessLogEvent {
inline const QString LoggedIn = QStringLiteral("Logged In");
inline const QString LoggedOut = QStringLiteral("Logged Out");
inline const QString AccessLogCleared = QStringLiteral("Access Log Cleared!");
inline const QString SystemSettingsSaved = QStringLiteral("System Settings Saved");
inline const QString UserAccountCreated = QStringLiteral("User Account Created - ");   // + account name
inline const QString UserAccountModified = QStringLiteral("User Account Modified - "); // + account name
inline const QString UserAccountDeleted = QStringLiteral("User Account Deleted - ");   // + account name
inline const QString SiteSettingsSaved = QStringLiteral("Site Settings Saved");
inline const QString SavedCustomMappings = QStringLiteral("Saved Custom Mappings");
inline const QString SavedCsvSettings = QStringLiteral("Saved CSV Settings");
inline const QString SavedCallCostings = QStringLiteral("Saved Call Costings");
inline const QString SavedReportCovers = QStringLiteral("Saved Report Covers");
inline const QString ReportRun = QStringLiteral("Report Run - "); // + report name
inline const QString ReportPrinted = QStringLiteral("Report Printed");
inline const QString ReportCreated = QStringLiteral("Report Created - "); // + report name
inline const QString SavedScheduledReports = QStringLiteral("Saved Scheduled Reports");
inline const QString BackupCreated = QStringLiteral("Backup Created - "); // + backup file path
inline const QString DataRestored = QStringLiteral("Data Restored - ");   // + restored file path
inline const QString DataArchived = QStringLiteral("Data Archived");
} // namespace AccessLogEvent

// The insert for a server type, with its four values (date, time, user,
// event) to bind in order.
struct AccessLogStatement {
    QString sql;
    QVariantList binds;
};
AccessLogStatement accessLogStatement(const QString& dbType, const QString& user, const QString& eventText);

// Inserts the audit row on the open shared connection (DbConnection) for
// DBType. A failure is returned to the caller; the action itself stands.
bool WriteAccessLog(const QString& user, const QString& eventText, QString* error = nullptr);

// The same on another open connection (a job's own), for its server.
bool WriteAccessLogOn(const QString& connection, const QString& user, const QString& eventText,
                      QString* error = nullptr);

// For an audit row written on its own (committed by itself, no transaction
// open) that failed with reason: nothing where the server refused it, else
// that the row may have been written, since the connection was lost after it
// was sent.
std::optional<QString> accessLogRowLost(const QString& connection, const QString& eventText, const QString& reason);
