/*
 * Locates, unpacks, splits and executes the SQL creation script for each server type.
 * readScriptFromData extracts the server's member from the archive into a temporary folder and
 * hands its bytes to scriptLines. scriptLines turns them into a list of non-blank lines, and
 * RunDatabaseScript executes these one statement per line on a given connection. For servers whose
 * value quote is not the double quote, ConvertInsertQuotes rewrites each INSERT's values before it
 * runs.
 */
#include "dbsetup/DatabaseScript.h"

#include "platform/Ansi.h"
#include "shared/Recordset.h"
#include "zip/modVBUnzip.h"

#include <QFile>
#include <QTemporaryDir>

namespace DbSetup {

QString scriptFileName(SqlDialect::Server server)
{
    switch (server) {
    case SqlDialect::Server::MySql: return QStringLiteral("ORVANE_DB_MYSQL.database");
    case SqlDialect::Server::SqlServer: return QStringLiteral("ORVANE_DB_MS05.database");
    case SqlDialect::Server::PostgreSql: return QStringLiteral("ORVANE_DB_POST.database");
    }
    return {};
}

std::optional<QString> ConvertInsertQuotes(const QString& line)
{
    // The prefix test is case-sensitive, so a line starting with "insert" passes unchanged.
    if (!line.startsWith(QLatin1String("INSERT")))
        return line;
    // Only the part from "VALUES " on is rewritten, so double quotes earlier in the line stay as
    // they are. For example, INSERT INTO t VALUES ("a") becomes INSERT INTO t VALUES ('a').
    const qsizetype at = line.indexOf(QLatin1String("VALUES "), 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    QString tail = line.mid(at);
    tail.replace(QLatin1Char('"'), QLatin1Char('\''));
    return line.left(at) + tail;
}

QStringList scriptLines(const QByteArray& text)
{
    QString all = Ansi::toUnicode(text);
    // CRLF is replaced before a lone CR, so a Windows line ending gives one break and not two.
    all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    all.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines;
    for (const QString& line : all.split(QLatin1Char('\n'))) {
        // Blank and whitespace-only lines are dropped, but kept lines are not trimmed.
        if (!line.trimmed().isEmpty())
            lines.append(line);
    }
    return lines;
}

std::optional<QStringList> readScriptFromData(const QString& dataFile, SqlDialect::Server server,
                                              QString* error)
{
    QString ignored;
    error = error ? error : &ignored;
    // The folder and the extracted script are removed when this function returns.
    const QTemporaryDir folder; // private (0700), removed on every path
    if (!folder.isValid()) {
        *error = QStringLiteral("No temporary folder for the database script: ") + folder.errorString();
        return std::nullopt;
    }
    const QString member = scriptFileName(server);
    const ZipResult extracted = UnzipMembers(dataFile, folder.path(), {member, QString()});
    if (!extracted) {
        *error = extracted.error;
        return std::nullopt;
    }
    QFile file(folder.filePath(member));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The database script %1 taken from %2 cannot be read: %3")
                     .arg(member, dataFile, file.errorString());
        return std::nullopt;
    }
    // The whole file is read and split in one step.
    return scriptLines(file.readAll());
}

bool RunDatabaseScript(const QString& connection, const QStringList& lines, const QString& scriptName,
                       SqlDialect::Server server, QString* error, const ScriptProgress& progress)
{
    // The scripts write text values in double quotes, MySQL's value quote;
    // other servers take them in apostrophes.
    const bool convert = SqlDialect(server).valueQuote() != QLatin1String("\"");
    Recordset statement(connection);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Each line is executed as a complete statement.
        const std::optional<QString> sql = convert ? ConvertInsertQuotes(lines.at(i)) : lines.at(i);
        // The number counts the non-blank lines of the script, not the lines of the file.
        const QString where = QStringLiteral("Line %1 of the database script %2").arg(i + 1).arg(scriptName);
        if (!sql) {
            if (error)
                *error = where + QStringLiteral(" is an INSERT without \"VALUES \".");
            return false;
        }
        if (!statement.execute(*sql)) {
            if (error)
                *error = where + QStringLiteral(" was rejected: ") + statement.lastError();
            return false;
        }
        // Called after each successful line with the count done and the total, for example (3,
        // 120). It is not called after a failure.
        if (progress)
            progress(i + 1, lines.size());
    }
    return true;
}

} // namespace DbSetup
