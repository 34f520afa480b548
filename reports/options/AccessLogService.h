#pragma once

#include <QList>
#include <QString>

namespace Reports {

// One row of the access log as the access-log window shows and exports it.
struct AccessLogRow {
    QString date;
    QString time;
    QString user;
    QString data;
    bool operator==(const AccessLogRow&) const = default;
};

// What the access-log window does with tbllogging, without the window. Every
// function works on the open shared connection (DbConnection); the caller
// opens and closes it around the call. Each returns false with a clear text
// in *error when it fails.
namespace AccessLogService {

// Only the account of this exact name (case-sensitive) reads, exports or
// clears the access log.
inline const QString AdministratorName = QStringLiteral("Administrator");
bool mayOpen(const QString& user);

// The export file: AccessLog.txt in the program's folder.
QString exportPath();

// Every row of tbllogging, in the order the database returns them.
bool readRows(QList<AccessLogRow>* rows, QString* error);

// One export line: date, time, user and event joined by commas, unquoted.
QByteArray exportLine(const AccessLogRow& row);

// Appends every row of tbllogging to the file at path, one line each ended by
// CR LF. An empty log leaves the file as it is (not even created).
bool exportRows(const QString& path, QString* error);

// Deletes every row of tbllogging, then records "Access Log Cleared!" for
// the user who cleared it.
bool clearRows(const QString& user, QString* error);

} // namespace AccessLogService

} // namespace Reports
