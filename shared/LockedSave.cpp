#include "shared/LockedSave.h"

#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"
#include "shared/RunLock.h"

LockedSave::LockedSave(const QString& connection, const QString& table)
    : m_connection(connection), m_table(table)
{
}

LockedSave::~LockedSave()
{
    end();
}

QString LockedSave::lockName(const QString& table)
{
    return QStringLiteral("Orvane save %1").arg(table);
}

bool LockedSave::begin(QString* error)
{
    end();
    const std::optional<SqlDialect> dialect = Database::dialect(m_connection);
    if (!dialect) {
        *error = QStringLiteral("The database connection is not open.");
        return false;
    }
    if (dialect->server() == SqlDialect::Server::MySql) {
        // GET_LOCK answers 1 once the lock is held, 0 when the wait ran out.
        Recordset answer(m_connection);
        if (!answer.open(QStringLiteral("SELECT GET_LOCK(%1, %2)")
                             .arg(dialect->literal(lockName(m_table), QLatin1Char('\'')))
                             .arg(WaitSeconds))) {
            *error = QStringLiteral("%1 could not be locked: %2").arg(m_table, answer.lastError());
            return false;
        }
        const QString taken = answer.eof() ? QString() : answer.field(0);
        if (taken != QLatin1String("1")) {
            *error = taken == QLatin1String("0")
                ? QStringLiteral("Another user's change to %1 is still being saved. Nothing was saved; "
                                 "please try again.")
                      .arg(m_table)
                : QStringLiteral("%1 could not be locked: the server refused it.").arg(m_table);
            return false;
        }
        m_named = true;
    }
    m_transaction.emplace(m_connection);
    if (!m_transaction->begin(error)) {
        end();
        return false;
    }
    if (const std::optional<QString> lock = dialect->lockTableForRewrite(m_table)) {
        PreparedStatement statement(m_connection);
        if (!statement.run(*lock)) {
            *error = QStringLiteral("%1 could not be locked: %2").arg(m_table, statement.lastError());
            end();
            return false;
        }
    }
    return true;
}

bool LockedSave::commit(QString* error)
{
    if (!m_transaction || !m_transaction->commit(error))
        return false;
    end();
    return true;
}

void LockedSave::end()
{
    // The transaction ends before the next save may look at the table.
    m_transaction.reset();
    if (!m_named)
        return;
    m_named = false;
    Recordset(m_connection).open(RunLock::releaseStatement(SqlDialect::Server::MySql, lockName(m_table)));
}
