#include "reports/common/ReadSnapshot.h"

#include "shared/ConnectionTurn.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace Reports {

namespace {

bool run(const QString& connection, const QString& sql, QString* error)
{
    PreparedStatement statement(connection);
    if (statement.run(sql))
        return true;
    if (error)
        *error = statement.lastError();
    return false;
}

} // namespace

ReadSnapshot::ReadSnapshot(const QString& connection, SqlDialect::Server server)
    : m_connection(connection)
{
    const ConnectionTurn turn(Database::connection(connection).driver());
    if (server == SqlDialect::Server::PostgreSql) {
        // The name to hand the snapshot on by; a server that will not export
        // it still gives the run its snapshot.
        if (!beginOnPostgreSql(QStringLiteral("SELECT pg_export_snapshot()")) && m_error.isEmpty())
            beginOnPostgreSql({});
        return;
    }
    if (!begin())
        return;
    run(connection, SqlDialect(server).repeatableReadOnly(), &m_error);
}

ReadSnapshot::ReadSnapshot(const QString& connection, const QString& exported)
    : m_connection(connection)
{
    const ConnectionTurn turn(Database::connection(connection).driver());
    const SqlDialect postgreSql(SqlDialect::Server::PostgreSql);
    if (!beginOnPostgreSql(QStringLiteral("SET TRANSACTION SNAPSHOT ") + postgreSql.literal(exported))
        && m_error.isEmpty())
        m_error = QStringLiteral("The server did not hand over the snapshot.");
}

bool ReadSnapshot::begin()
{
    QSqlDatabase db = Database::connection(m_connection);
    if (!db.transaction()) {
        m_error = Database::errorText(db);
        return false;
    }
    m_open = true;
    return true;
}

// psqlODBC runs each statement of a transaction after the first in a
// savepoint of its own, and PostgreSQL neither exports nor takes a snapshot
// there. So the level is set as the session's default for the transactions
// that follow, and the snapshot is exported or taken by the transaction's
// first statement. False, with the transaction ended, when that statement
// is refused; m_error is set only when the transaction itself could not be
// begun.
bool ReadSnapshot::beginOnPostgreSql(const QString& firstStatement)
{
    if (!m_sessionDefaults) {
        if (!run(m_connection,
                 QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"),
                 &m_error))
            return false;
        m_sessionDefaults = true;
    }
    if (!begin())
        return false;
    if (firstStatement.isEmpty())
        return true;
    PreparedStatement first(m_connection);
    if (first.run(firstStatement)) {
        const bool row = first.query().next();
        if (!first.readFailed()) {
            if (row)
                m_exported = first.query().value(0).toString();
            return true;
        }
    }
    Database::connection(m_connection).rollback();
    m_open = false;
    return false;
}

void ReadSnapshot::end()
{
    QSqlDatabase db = Database::connection(m_connection);
    const ConnectionTurn turn(db.driver());
    if (m_open)
        db.rollback();
    m_open = false;
    if (m_sessionDefaults) {
        run(m_connection, QStringLiteral("RESET default_transaction_isolation"), nullptr);
        run(m_connection, QStringLiteral("RESET default_transaction_read_only"), nullptr);
    }
    m_sessionDefaults = false;
}

} // namespace Reports
