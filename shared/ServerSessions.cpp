#include "shared/ServerSessions.h"

#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SqlDialect.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>

namespace ServerSessions {

namespace {

// The session's number, for the servers whose statement to end a session
// takes no bound value; nothing for a text that is not one.
std::optional<qint64> sessionNumber(const QString& session)
{
    const QString number = session.section(QLatin1Char(':'), 0, 0);
    bool ok = false;
    const qint64 n = number.toLongLong(&ok);
    return ok && n > 0 ? std::optional<qint64>(n) : std::nullopt;
}

// MySQL numbers its sessions from 1 again when it restarts: the time it
// started, in seconds since the epoch, as worked out from its uptime (so
// it may differ by a second from one look to the next).
std::optional<qint64> mySqlStarted(const QString& connection)
{
    Recordset rs(connection);
    if (!rs.open(QStringLiteral("SELECT UNIX_TIMESTAMP() - CAST(VARIABLE_VALUE AS SIGNED) AS started "
                                "FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME'"))
        || rs.eof())
        return std::nullopt;
    bool ok = false;
    const qint64 started = rs.field("started").toLongLong(&ok);
    return ok ? std::optional<qint64>(started) : std::nullopt;
}

} // namespace

std::optional<QString> sessionOf(const QString& connection)
{
    const std::optional<SqlDialect> dialect = Database::dialect(connection);
    if (!dialect)
        return std::nullopt;
    const SqlDialect::SessionList list = dialect->sessionList();
    Recordset rs(connection);
    if (!rs.open(QStringLiteral("SELECT %1 AS s FROM %2 WHERE %3").arg(list.name, list.table, list.own))
        || rs.eof() || rs.field("s").isEmpty())
        return std::nullopt;
    if (dialect->server() != SqlDialect::Server::MySql)
        return rs.field("s");
    const std::optional<qint64> started = mySqlStarted(connection);
    if (!started)
        return std::nullopt;
    return rs.field("s") + QLatin1Char(':') + QString::number(*started);
}

Session endSession(const QString& connection, const QString& session)
{
    const std::optional<SqlDialect> dialect = Database::dialect(connection);
    if (!dialect)
        return Session::Unknown;
    const SqlDialect::Server server = dialect->server();
    const SqlDialect::SessionList list = dialect->sessionList();
    const QString matching = QStringLiteral("FROM %1 WHERE %2 = ?").arg(list.table, list.name);
    QString name = session;
    if (server == SqlDialect::Server::MySql) {
        // A session of an earlier run of the server has ended, and its number
        // may now be another session's.
        name = session.section(QLatin1Char(':'), 0, 0);
        bool ok = false;
        const qint64 marked = session.section(QLatin1Char(':'), 1, 1).toLongLong(&ok);
        const std::optional<qint64> started = mySqlStarted(connection);
        if (!started)
            return Session::Unknown;
        if (!ok || std::abs(*started - marked) > 2)
            return Session::Ended;
    }
    Recordset rs(connection);
    if (!rs.openRow(QStringLiteral("SELECT COUNT(*) AS n ") + matching, {name}))
        return Session::Unknown;
    if (rs.value("n").toLongLong() == 0)
        return Session::Ended;
    // Ending it rolls back a transaction it has not committed yet. Should the
    // server refuse, the session ends by itself once it reads that the
    // program closed the connection.
    // PostgreSQL ends a session named by a bound value; the others take its
    // number written into the statement.
    if (server == SqlDialect::Server::PostgreSql) {
        Recordset(connection).open(QStringLiteral("SELECT pg_terminate_backend(pid) AS ended ") + matching, {name});
    } else if (const std::optional<qint64> number = sessionNumber(name)) {
        Recordset(connection).execute(dialect->endSession(*number));
    }
    return Session::Running;
}

Session waitForEnd(const QString& connection, const QString& session, int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const Session state = endSession(connection, session);
        if (state != Session::Running || waited.elapsed() >= waitMs)
            return state;
        QThread::msleep(100);
    }
}

} // namespace ServerSessions
