#pragma once

#include "shared/SqlDialect.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace DbSetup {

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

// The statement lines of a server's script, taken out of the archive
// dataFile (Data.dat) into a private temporary folder, read, and removed
// again with the folder on every path. Nothing, with *error set, when the
// archive, its member or the extracted file cannot be read.
std::optional<QStringList> readScriptFromData(const QString& dataFile, SqlDialect::Server server,
                                              QString* error);

// How far a long database step is: done of total statements run.
using ScriptProgress = std::function<void(qint64 done, qint64 total)>;

// Executes a script's lines on an open connection, each line as one
// statement (through ConvertInsertQuotes for SQL Server and PostgreSQL),
// reporting each line run to progress. Stops at the first line the server
// rejects; *error then says which line of scriptName and why. What ran
// before stays.
bool RunDatabaseScript(const QString& connection, const QStringList& lines, const QString& scriptName,
                       SqlDialect::Server server, QString* error, const ScriptProgress& progress = {});

} // namespace DbSetup
