#pragma once

#include <QString>

class QSqlDatabase;

// Program-wide database values of the reports tool, usable from any program.
extern QString DBType;        // "1" MySQL, "2" SQL Server, "3" PostgreSQL
extern QString DBIP;          // server address, put unchanged after "SERVER="
extern QString SQLUser;       // database login
extern QString SQLPass;       // database password (never logged or shown)
extern QString SqlQuote;      // encloses text values: ' for "2"/"3", " otherwise
extern QString SqlNameQuote;  // encloses a quoted column name: " for "3", else empty

// The shared connection: the name of a Qt connection while one exists, empty
// for none. Recordsets take it as their connection.
extern QString DbConnection;

// Reads DBType, DBIP, SQLUser (empty -> "ORVUSER") and SQLPass (empty -> the
// registry value DefaultSQLPass) from the product key and sets SqlQuote.
void loadDatabaseSettings();

// Opens the shared connection for DBType from DBIP, SQLUser and SQLPass and
// sets SqlNameQuote. Any other DBType does nothing (DbConnection and
// SqlNameQuote stay as they are) and fails. On failure *error holds a clear
// text for the caller to show; DbConnection then names a connection that is
// not open.
bool OpenDatabase(QString* error = nullptr);

// Closes and releases the shared connection; does nothing when there is none.
void CloseDatabase();

namespace Database {

// Opens (replacing any of the same name) a QODBC connection from a
// connection string as the programs build it (see ConnectionString.h).
// Returns false with a clear error text (no password in it) on failure; the
// named connection then exists but is not open.
bool openConnection(const QString& connectionString, const QString& name,
                    QString* error = nullptr);

// Closes and removes a named connection; nothing happens when it is unknown.
void closeConnection(const QString& name);

// The named connection (an invalid one when unknown).
QSqlDatabase connection(const QString& name);

// The server type ("1", "2", "3") a connection was opened for; empty when
// the connection is unknown.
QString serverType(const QString& name);

// The text of a driver error, one line.
QString errorText(const QSqlDatabase& db);

} // namespace Database
