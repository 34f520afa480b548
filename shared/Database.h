#pragma once

#include "shared/DatabaseSettings.h"
#include "shared/SqlDialect.h"

#include <QString>

#include <optional>

class QSqlDatabase;

// Program-wide database values of the reports tool, usable from any program:
// a mirror of DatabaseSettings that windows and the start-up read and set.
extern QString DBType;       // "1" MySQL, "2" SQL Server, "3" PostgreSQL
extern QString DBIP;         // server address, put unchanged after "SERVER="
extern QString SQLUser;      // database login
extern QString SQLPass;      // database password (never logged or shown)
extern QString SqlQuote;     // encloses text values: ' for "2"/"3", " otherwise
extern QString SqlNameQuote; // encloses a quoted column name: " for "3", else empty

// The shared connection: the name of a Qt connection while one exists, empty
// for none. Recordsets take it as their connection.
extern QString DbConnection;

// The limits of the reports tool's and the setup's connections, in seconds:
// the login's, 5 to connect and 15 for an answer. Every connection of theirs
// opens within them, and each call a window makes on the shared connection
// waits no longer than that for its answer. Tests make them shorter.
extern DatabaseSettings::Timeouts WindowTimeouts;

// Sets DBType, DBIP, SQLUser, SQLPass and SqlQuote from
// DatabaseSettings::read().
void loadDatabaseSettings();

// The settings the program-wide values hold now, with WindowTimeouts.
DatabaseSettings programDatabaseSettings();
// The limits of a long run's connection (a job behind a wait panel, a
// scheduled run, the Backup mode, the setup's): it opens within
// WindowTimeouts, and each call then waits up to
// DatabaseSettings::answerLimit() for its answer, not the run's whole time.
DatabaseSettings::Timeouts longRunTimeouts();
// programDatabaseSettings() with longRunTimeouts().
DatabaseSettings jobDatabaseSettings();

// Opens the shared connection for DBType from DBIP, SQLUser and SQLPass and
// sets SqlNameQuote. Any other DBType does nothing (DbConnection and
// SqlNameQuote stay as they are) and fails. On failure *error holds a clear
// text for the caller to show; DbConnection then names a connection that is
// not open.
bool OpenDatabase(QString* error = nullptr);
// The same with those settings (a long run's: jobDatabaseSettings()).
bool OpenDatabase(const DatabaseSettings& settings, QString* error = nullptr);

// Closes and releases the shared connection; does nothing when there is none.
void CloseDatabase();

namespace Database {

// Opens (replacing any of the same name) a QODBC connection to the product
// database of settings, and records its dialect. Returns false with a clear
// error text (no password in it) on failure; the named connection then
// exists but is not open. An unrecognised type opens nothing.
bool openConnection(const DatabaseSettings& settings, const QString& name,
                    QString* error = nullptr);
// The same for another database and OPTION number (the setup wizard's, or a
// site's external call-record database).
bool openConnection(const DatabaseSettings& settings, const QString& database,
                    const QString& option, const QString& name, QString* error = nullptr);
// The same for a connection string built by ConnectionString, for callers
// that still hold a string rather than DatabaseSettings (the importer, and
// the collector's store when given a string for a server on a port of its
// own): its server is the one whose driver piece begins it. Open from
// DatabaseSettings instead; this form goes once those callers do.
bool openConnection(const QString& connectionString, const QString& name,
                    QString* error = nullptr);
// The same with time-outs for connecting and for each call on the
// connection (ConnectionString::withTimeouts).
//
// With time-outs (here or in DatabaseSettings), the opening itself is given
// up when, once connected, it gets no answer within the opening's limit
// (Timeouts::opening(), to what the drivers send as the connection opens):
// it fails with "The database server <host> did not answer within <limit>
// seconds while the connection opened.", even where the driver reports the
// connection open.
bool openConnection(const QString& connectionString, const DatabaseSettings::Timeouts& timeouts,
                    const QString& name, QString* error = nullptr);

// Opens another connection, name, to the database of the open connection
// from, with the same login, dialect and limits: for work that needs a
// transaction of its own beside it.
bool cloneConnection(const QString& from, const QString& name, QString* error = nullptr);

// Closes and removes a named connection; nothing happens when it is unknown.
void closeConnection(const QString& name);

// The named connection (an invalid one when unknown).
QSqlDatabase connection(const QString& name);

// Whether a call on the named connection was given up because its server
// did not answer within the connection's limit (SilenceWatch): the
// connection is closed on the client's side from then on.
bool givenUp(const QString& name);
// When givenUp(name): "The database server <host> did not answer <what>
// within <limit> seconds." Nothing otherwise.
std::optional<QString> silenceText(const QString& name, const QString& what);

// The dialect of the server a connection was opened for; nothing when the
// connection is unknown.
std::optional<SqlDialect> dialect(const QString& name);

// A column or table name as the connection's server spells it (quoted where
// its dialect needs); the name itself when the dialect is not known.
QString columnName(const QString& connection, const QString& column);

// The text of a driver error, one line.
QString errorText(const QSqlDatabase& db);

} // namespace Database
