/*
 * Opens a repeatable-read transaction on a named connection and rolls it back when done, holding
 * the connection's turn for each step.
 */
#include "reports/reports/ReadSnapshot.h"

#include "shared/ConnectionTurn.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"

#include <QSqlDatabase>

namespace Reports {

ReadSnapshot::ReadSnapshot(const QString& connection, SqlDialect::Server server) : m_connection(connection)
{
    QSqlDatabase db = Database::connection(connection);
    const ConnectionTurn turn(db.driver());
    // If the transaction cannot begin, m_open stays false, so end() issues no rollback.
    if (!db.transaction()) {
        m_error = Database::errorText(db);
        return;
    }
    m_open = true;
    // MySQL takes the read-only clause after a comma and PostgreSQL after a space; other servers
    // get the isolation level alone. A failure here is recorded, but the transaction stays open,
    // so end() still rolls it back.
    const QString level = server == SqlDialect::Server::MySql
                              ? QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY")
                          : server == SqlDialect::Server::PostgreSql
                              ? QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ READ ONLY")
                              : QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
    PreparedStatement statement(connection);
    if (!statement.run(level))
        m_error = statement.lastError();
}

void ReadSnapshot::end()
{
    // end() can run twice, once explicitly and once from the destructor; m_open makes the second
    // call do nothing.
    if (m_open) {
        QSqlDatabase db = Database::connection(m_connection);
        const ConnectionTurn turn(db.driver());
        db.rollback();
    }
    m_open = false;
}

} // namespace Reports
