#pragma once

#include "shared/SqlDialect.h"

#include <QString>

#include <optional>

// The ODBC connection strings of the suite. Every program builds its strings
// here, so they read exactly alike:
//   DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;DATABASE=ORVANE;UID=ORVUSER;PWD=x;OPTION=165932
// The servers are named by SqlDialect::Server (a DBType code by
// SqlDialect::forType).
namespace ConnectionString {

// The OPTION numbers the programs pass: the everyday one and the setup wizard's.
inline const QString StandardOption = QStringLiteral("165932");
inline const QString WizardOption = QStringLiteral("043299");

// The driver piece with its semicolon ("DRIVER={MySQL ODBC 5.1 Driver};",
// "PROVIDER=SQLNCLI.1;", "DRIVER={PostgreSQL ANSI};").
QString driverPart(SqlDialect::Server server);

// The product database as the strings name it: "ORVANE", or "orvane" on PostgreSQL.
QString productDatabase(SqlDialect::Server server);

// A value as it goes after "KEY=": unchanged, or enclosed in braces (with
// "}" doubled) when it holds a ";" or a brace, so it cannot end its piece early.
QString value(const QString& text);

// driver, SERVER, DATABASE, UID, PWD and OPTION pieces joined by semicolons,
// with no semicolon after the option.
QString build(SqlDialect::Server dbServer, const QString& server, const QString& database,
              const QString& user, const QString& password, const QString& option);

// The string of the reports tool and the services: the product database and
// the standard option.
QString forProduct(SqlDialect::Server dbServer, const QString& server, const QString& user,
                   const QString& password);

// The same for a DBType code ("1", "2", "3"); empty for any other text.
QString build(const QString& dbType, const QString& server, const QString& database,
              const QString& user, const QString& password, const QString& option);
QString forProduct(const QString& dbType, const QString& server, const QString& user,
                   const QString& password);

// A string of type "1" or "3" with time-outs for connecting and for each
// read and write on the connection, in seconds, so that a server that stops
// answering ends a call with an error instead of holding it. MariaDB takes
// CONN_TIMEOUT, READ_TIMEOUT and WRITE_TIMEOUT. PostgreSQL takes
// connect_timeout and tcp_user_timeout through pqopt; its driver has no read
// time-out, so a connection opened with time-outs has a client-side one
// (SilenceWatch), as has SQL Server's. Any other string is returned unchanged.
QString withTimeouts(const QString& connectionString, int connectSeconds, int readWriteSeconds);

} // namespace ConnectionString

// The string actually handed to the ODBC driver manager for a string built
// above: "PROVIDER=SQLNCLI.1;" becomes the FreeTDS driver (with the TDS
// version and port it needs), and options the Linux drivers would misread
// are adjusted (on MariaDB the option bits for a trace log and a Windows
// named pipe are cleared). A MariaDB or PostgreSQL string that names no
// PORT gets one after its SERVER, the port its driver would take
// (portOf), so that the driver connects to that port and no other. Any
// other text is returned unchanged.
QString odbcConnectionString(const QString& connectionString);

// The TCP port the driver of a string connects to: its PORT (nothing when
// that is not a number); else, on PostgreSQL, the port PGPORT names where it
// names one (1 to 65535), as psqlODBC takes it from the environment, else
// 5432; on MariaDB 3306, as its driver, given the suite's OPTION, takes no
// port from the environment; through FreeTDS 1433. Nothing for a string of
// another driver.
std::optional<int> portOf(const QString& connectionString);

// A connection string split for opening: the UID and PWD values (as
// written, braces kept) apart from the rest, so that no login value is read
// as part of the data source name (a ".dsn" inside a password, say).
struct OdbcLogin {
    QString connection;
    QString user;
    QString password;
};
OdbcLogin splitLogin(const QString& connectionString);

// The SERVER value of a connection string, its braces taken off; empty when
// it has none.
QString serverOf(const QString& connectionString);
