/*
 * Takes a named lock held by the database server on a connection of its own, and gives it back.
 * Both take and takeBeside reset through begin, get a connection (opened from a string or cloned
 * from an open one), then call ask, which runs the dialect's lock statement once. Any outcome but
 * Taken goes through fail, which records the error and closes the connection. m_held marks a held
 * lock and gates othersHold and release; release runs before each new take and on destruction, so
 * one object holds at most one lock.
 */
#include "shared/RunLock.h"

#include "shared/Database.h"
#include "shared/Recordset.h"

#include <optional>

RunLock::~RunLock()
{
    release();
}

RunLock::Result RunLock::take(const QString& name, const QString& connectionString,
                              const std::optional<DatabaseSettings::Timeouts>& timeouts)
{
    begin(name);
    QString error;
    if (connectionString.isEmpty())
        return fail(Result::Failed, QStringLiteral("The run lock \"%1\" cannot be taken: no database is set up").arg(m_name));
    const bool opened = timeouts ? Database::openConnection(connectionString, *timeouts, m_connection, &error)
                                 : Database::openConnection(connectionString, m_connection, &error);
    if (!opened)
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
    // A lock already held is released and its connection closed before the name and connection
    // name change, so a second take leaves nothing behind.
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
    if (!answer.open(dialect->takeNamedLock(m_name)))
        return fail(Result::Failed,
                    QStringLiteral("The run lock \"%1\" cannot be taken: %2").arg(m_name, answer.lastError()));
    // The answer is read as text: "1" taken, "0" held by another session. An empty result gives an
    // empty text, which, like any other text, ends as Failed.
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
    // Asks only while the lock is held, because the question runs on this lock's connection.
    const std::optional<SqlDialect> dialect = m_held ? Database::dialect(m_connection) : std::nullopt;
    if (!dialect) {
        m_error = QStringLiteral("The run lock \"%1\" cannot be looked at without a held lock").arg(name);
        return std::nullopt;
    }
    Recordset answer(m_connection);
    // An empty result is treated as a failure; lastError may then be empty.
    if (!answer.open(dialect->namedLockHeld(name)) || answer.eof()) {
        m_error = QStringLiteral("The run lock \"%1\" cannot be looked at: %2").arg(name, answer.lastError());
        return std::nullopt;
    }
    // Any text but "1", "0" included, reads as not held.
    return answer.field(0) == QLatin1String("1");
}

void RunLock::release()
{
    // An empty connection name means no take has begun on this object.
    if (m_connection.isEmpty())
        return;
    // The release statement's outcome is not checked; m_held is cleared and the connection closed
    // either way.
    if (m_held) {
        // Closing the connection ends the lock as well; the release says so
        // to the server first, in case the driver keeps connections open.
        if (const std::optional<SqlDialect> dialect = Database::dialect(m_connection))
            Recordset(m_connection).open(dialect->releaseNamedLock(m_name));
        m_held = false;
    }
    Database::closeConnection(m_connection);
}
