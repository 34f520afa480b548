#pragma once

#include "shared/Database.h"

#include <QString>

#include <functional>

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
// function works on an open connection, the shared one (DbConnection) unless
// another is named; the caller opens and closes it around the call. Each
// returns false with a clear text in *error when it fails.
namespace AccessLogService {

// Only the account of this exact name (case-sensitive) reads, exports or
// clears the access log.
inline const QString AdministratorName = QStringLiteral("Administrator");
bool mayOpen(const QString& user);

// The export file: AccessLog.txt in the program's folder.
QString exportPath();

// Hands each row of tbllogging to take as it is read, in the order the
// database returns them, until take returns false; the rows are never held
// together.
bool forEachRow(const QString& connection, const std::function<bool(const AccessLogRow&)>& take, QString* error);

// One export line: date, time, user and event joined by commas, unquoted.
QByteArray exportLine(const AccessLogRow& row);

// Appends every row of tbllogging to the file at path, one line each ended by
// CR LF, each line written as its row is read. An empty log leaves the file
// as it is (not even created); so does a read or a write that fails part way,
// and a stop asked for by stopped(): the file is cut back to what it held.
bool exportRows(const QString& path, QString* error, const QString& connection = DbConnection,
                const std::function<bool()>& stopped = {});

// Deletes every row of tbllogging, then records "Access Log Cleared!" for
// the user who cleared it.
bool clearRows(const QString& user, QString* error, const QString& connection = DbConnection);

} // namespace AccessLogService

} // namespace Reports
