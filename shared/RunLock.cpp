#include "shared/RunLock.h"

#include "shared/Database.h"
#include "shared/Recordset.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <optional>

namespace {

// The lock names are the programs' own constants; quoted all the same.
QString quoted(SqlDialect::Server server, const QString& name)
{
    return SqlDialect(server).literal(name, QLatin1Char('\''));
}

// PostgreSQL's advisory locks are numbered: a number that stays the same
// for a name across processes and machines.
qint64 advisoryKey(const QString& name)
{
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    return qFromBigEndian<qint64>(digest.constData());
}

} // namespace

QString RunLock::takeStatement(SqlDialect::Server server, const QString& name)
{
    switch (server) {
    case SqlDialect::Server::MySql:
        return QStringLiteral("SELECT GET_LOCK(%1, 0)").arg(quoted(server, name));
    case SqlDialect::Server::PostgreSql:
        return QStringLiteral("SELECT CASE WHEN pg_try_advisory_lock(%1) THEN 1 ELSE 0 END").arg(advisoryKey(name));
    case SqlDialect::Server::SqlServer:
        // sp_getapplock answers -1 when the lock is held elsewhere, 0 or 1
        // when it was granted, less than -1 on a failure.
        return QStringLiteral("SET NOCOUNT ON; DECLARE @Result int; "
                              "EXEC @Result = sp_getapplock @Resource = N%1, @LockMode = 'Exclusive', "
                              "@LockOwner = 'Session', @LockTimeout = 0; "
                              "SELECT CASE WHEN @Result >= 0 THEN 1 WHEN @Result = -1 THEN 0 END")
            .arg(quoted(server, name));
    }
    return {};
}

QString RunLock::releaseStatement(SqlDialect::Server server, const QString& name)
{
    switch (server) {
    case SqlDialect::Server::MySql:
        return QStringLiteral("SELECT RELEASE_LOCK(%1)").arg(quoted(server, name));
    case SqlDialect::Server::PostgreSql:
        return QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(advisoryKey(name));
    case SqlDialect::Server::SqlServer:
        return QStringLiteral("EXEC sp_releaseapplock @Resource = N%1, @LockOwner = 'Session'").arg(quoted(server, name));
    }
    return {};
}

QString RunLock::heldStatement(SqlDialect::Server server, const QString& name)
{
    switch (server) {
    case SqlDialect::Server::MySql:
        return QStringLiteral("SELECT CASE WHEN IS_USED_LOCK(%1) IS NULL THEN 0 ELSE 1 END").arg(quoted(server, name));
    case SqlDialect::Server::PostgreSql: {
        // An advisory lock on a bigint shows its high half as classid, its
        // low half as objid and 1 as objsubid.
        const quint64 key = quint64(advisoryKey(name));
        return QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND granted "
                              "AND database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                              "AND classid = '%1'::oid AND objid = '%2'::oid AND objsubid = 1) THEN 1 ELSE 0 END")
            .arg(key >> 32)
            .arg(key & 0xffffffffu);
    }
    case SqlDialect::Server::SqlServer:
        return QStringLiteral("SELECT CASE WHEN APPLOCK_TEST('public', N%1, 'Exclusive', 'Session') = 1 THEN 0 ELSE 1 END")
            .arg(quoted(server, name));
    }
    return {};
}

RunLock::~RunLock()
{
    release();
}

RunLock::Result RunLock::take(const QString& name, const QString& connectionString)
{
    begin(name);
    QString error;
    if (connectionString.isEmpty())
        return fail(Result::Failed, QStringLiteral("The run lock \"%1\" cannot be taken: no database is set up").arg(m_name));
    if (!Database::openConnection(connectionString, m_connection, &error))
        return fail(Result::Failed, QStringLiteral("The run lock \"%1\" cannot be taken: %2").arg(m_name, error));
    return ask();
}

RunLock::Result RunLock::takeBeside(const QString& name, const QString& connection)
{
    begin(name);
    QString error;
    if (!Database::cloneConnection(connection, m_connection, &error))
        return fail(Result::Failed, QStringLiteral("The run lock \"%1\" cannot be taken: %2").arg(m_name, error));
    return ask();
}

void RunLock::begin(const QString& name)
{
    release();
    m_name = name;
    // One connection per holder, even for two holders in one process.
    m_connection = QStringLiteral("RunLock %1 %2").arg(name).arg(quintptr(this), 0, 16);
    m_error.clear();
}

RunLock::Result RunLock::fail(Result result, const QString& error)
{
    m_error = error;
    Database::closeConnection(m_connection);
    return result;
}

RunLock::Result RunLock::ask()
{
    const std::optional<SqlDialect> dialect = Database::dialect(m_connection);
    if (!dialect)
        return fail(Result::Failed, QStringLiteral("The run lock \"%1\" cannot be taken on this database").arg(m_name));
    Recordset answer(m_connection);
    if (!answer.open(takeStatement(dialect->server(), m_name)))
        return fail(Result::Failed,
                    QStringLiteral("The run lock \"%1\" cannot be taken: %2").arg(m_name, answer.lastError()));
    const QString taken = answer.eof() ? QString() : answer.field(0);
    if (taken == QLatin1String("1")) {
        m_held = true;
        return Result::Taken;
    }
    if (taken == QLatin1String("0"))
        return fail(Result::Busy, QStringLiteral("Another run of %1 is in progress (it holds the run lock); "
                                                 "this run ends without touching anything")
                                      .arg(m_name));
    return fail(Result::Failed, QStringLiteral("The run lock \"%1\" cannot be taken: the server refused it").arg(m_name));
}

std::optional<bool> RunLock::othersHold(const QString& name)
{
    const std::optional<SqlDialect> dialect = m_held ? Database::dialect(m_connection) : std::nullopt;
    if (!dialect) {
        m_error = QStringLiteral("The run lock \"%1\" cannot be looked at without a held lock").arg(name);
        return std::nullopt;
    }
    Recordset answer(m_connection);
    if (!answer.open(heldStatement(dialect->server(), name)) || answer.eof()) {
        m_error = QStringLiteral("The run lock \"%1\" cannot be looked at: %2").arg(name, answer.lastError());
        return std::nullopt;
    }
    return answer.field(0) == QLatin1String("1");
}

void RunLock::release()
{
    if (m_connection.isEmpty())
        return;
    if (m_held) {
        // Closing the connection ends the lock as well; the release says so
        // to the server first, in case the driver keeps connections open.
        if (const std::optional<SqlDialect> dialect = Database::dialect(m_connection))
            Recordset(m_connection).open(releaseStatement(dialect->server(), m_name));
        m_held = false;
    }
    Database::closeConnection(m_connection);
}
