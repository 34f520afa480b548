/*
 * Writes one tbllogging audit row per event, on the shared connection or on a given one.
 * accessLogStatement builds the insert with column names spelled for the server type and binds the
 * current date, the time cut to five characters, the user and the event text. accessLogRowLost
 * turns a failed single-row write into a message when the row may still have been stored.
 */
#include "shared/AccessLog.h"

#include "platform/Ansi.h"
#include "platform/Clock.h"
#include "shared/Commit.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SqlDialect.h"

AccessLogStatement accessLogStatement(const QString& dbType, const QString& user, const QString& eventText)
{
    // The column names as each server needs them: SQL Server brackets,
    // PostgreSQL quotes its reserved "User"; an unknown type keeps them bare.
    const std::optional<SqlDialect> dialect = SqlDialect::forType(dbType);
    QStringList columns;
    // Each column goes through the dialect when the type is known; otherwise the four names are
    // used bare.
    for (const char* column : {"Date", "Time", "User", "Data"})
        columns.append(dialect ? dialect->name(QLatin1String(column)) : QLatin1String(column));

    const QDateTime now = Clock::now();
    AccessLogStatement statement;
    statement.sql = QStringLiteral("INSERT INTO tbllogging(%1) VALUES(?, ?, ?, ?)")
                        .arg(columns.join(QLatin1String(", ")));
    // left(5) keeps the first five characters of the time text, the hours and minutes the log
    // holds.
    statement.binds = {Ansi::shortDate(now.date()), Ansi::timeText(now.time()).left(5),
                       user, eventText};
    return statement;
}

namespace {

bool insertRow(const QString& connection, const QString& dbType, const QString& user, const QString& eventText,
               QString* error)
{
    const AccessLogStatement statement = accessLogStatement(dbType, user, eventText);
    Recordset rs(connection);
    if (rs.execute(statement.sql, statement.binds))
        return true;
    // The error pointer may be null, in which case the reason is dropped and only false is
    // returned.
    if (error)
        *error = rs.lastError();
    return false;
}

} // namespace

bool WriteAccessLog(const QString& user, const QString& eventText, QString* error)
{
    return insertRow(DbConnection, DBType, user, eventText, error);
}

bool WriteAccessLogOn(const QString& connection, const QString& user, const QString& eventText, QString* error)
{
    // A connection whose dialect is not known gets an empty type, so its column names stay bare.
    const std::optional<SqlDialect> dialect = Database::dialect(connection);
    return insertRow(connection, dialect ? dialect->dbType() : QString(), user, eventText, error);
}

std::optional<QString> accessLogRowLost(const QString& connection, const QString& eventText, const QString& reason)
{
    // The event text names the row in the message, with the advice that the access log shows
    // whether it was stored.
    return Database::statementOutcomeUnknown(connection, QStringLiteral("The access log row \"%1\"").arg(eventText),
                                             QStringLiteral("The access log shows whether it is there."), reason,
                                             Database::Written);
}
