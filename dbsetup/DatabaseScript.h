#pragma once

#include "shared/SqlDialect.h"

#include <QString>
#include <QStringList>

#include <optional>

// The database creation scripts: text files of one complete statement per
// line, one script per server type.

// The script file of a server: "ORVANE_DB_MYSQL.database",
// "ORVANE_DB_MS05.database" or "ORVANE_DB_POST.database".
QString scriptFileName(SqlDialect::Server server);

// On a line that begins with "INSERT" (case counts), every double quote from
// the first "VALUES " (any case) to the end becomes an apostrophe, so a
// double-quoted value list reads as SQL Server and PostgreSQL want it; the
// part before stays. Other lines are returned unchanged. Fails (nothing) for
// an INSERT line without "VALUES ".
std::optional<QString> ConvertInsertQuotes(const QString& line);

// The statement lines of a script text (Windows-1252): lines end at CR LF,
// CR or LF; blank lines hold no statement and are left out.
QStringList scriptLines(const QByteArray& text);

// Executes a script file line by line on an open connection, each line as one
// statement (through ConvertInsertQuotes for SQL Server and PostgreSQL),
// letting the program process pending events after every line and once more
// after the last. Stops at the first line the server rejects; *error then
// says which line and why. What ran before stays.
bool RunDatabaseScript(const QString& connection, const QString& path,
                       SqlDialect::Server server, QString* error);
