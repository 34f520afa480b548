/*
 * Serialises saves of one table across users in up to three steps. begin() may first take a named
 * server lock through a dialect statement whose one-field answer is "1" when granted. It then
 * opens a Transaction and runs the dialect's table lock, fenced by an optional lock-wait limit.
 * end() drops the transaction before letting the named lock go, and both the destructor and every
 * failed begin() call it. commit() keeps both held until the server reports Committed.
 */
#include "shared/LockedSave.h"

#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"

#include <atomic>

namespace {

// Read once per begin(); atomic so setWaitSeconds may run on another thread.
std::atomic<int> waitLimit{LockedSave::WaitSeconds};

QString stillSaving(const QString& table)
{
    return QStringLiteral("Another user's change to %1 is still being saved. Nothing was saved; please try again.")
        .arg(table);
}

} // namespace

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

void LockedSave::setWaitSeconds(int seconds)
{
    waitLimit = seconds;
}

bool LockedSave::begin(QString* error)
{
    // A second begin() on the same object first lets go of whatever the earlier one still holds.
    end();
    const std::optional<SqlDialect> dialect = Database::dialect(m_connection);
    if (!dialect) {
        *error = QStringLiteral("The database connection is not open.");
        return false;
    }
    const int seconds = waitLimit;
    if (const std::optional<QString> take = dialect->takeSaveLock(lockName(m_table), seconds)) {
        Recordset answer(m_connection);
        if (!answer.open(*take)) {
            *error = QStringLiteral("%1 could not be locked: %2").arg(m_table, answer.lastError());
            return false;
        }
        // No row counts as neither answer and gives the refused message; "0" means the wait ran
        // out.
        const QString taken = answer.eof() ? QString() : answer.field(0);
        if (taken != QLatin1String("1")) {
            *error = taken == QLatin1String("0")
                ? stillSaving(m_table)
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
    const std::optional<QString> lock = dialect->lockTableForRewrite(m_table);
    // A dialect with no table lock relies on the named lock alone.
    if (!lock)
        return true;
    PreparedStatement statement(m_connection);
    const std::optional<QString> limit = dialect->limitLockWait(seconds);
    // Without a limit statement the lock runs at once. If the limit fails, the lock is not tried,
    // and the error reported is the limit's, read off the same statement.
    const bool limited = !limit || statement.run(*limit);
    bool locked = limited && statement.run(*lock);
    if (!locked) {
        *error = dialect->lockWaitRanOut(statement.lastErrorState(), statement.lastErrorCode())
            ? stillSaving(m_table)
            : QStringLiteral("%1 could not be locked: %2").arg(m_table, statement.lastError());
    }
    // A limit that outlives the transaction (SQL Server's) is taken off
    // again, whether or not the lock came.
    if (const std::optional<QString> unlimit = dialect->endLockWaitLimit(); limit && limited && unlimit) {
        PreparedStatement reset(m_connection);
        // A failed reset replaces the message only when the lock itself had succeeded; otherwise
        // the lock's error stands.
        if (!reset.run(*unlimit) && locked) {
            *error = QStringLiteral("%1 could not be locked: %2").arg(m_table, reset.lastError());
            locked = false;
        }
    }
    if (!locked)
        end();
    return locked;
}

Database::CommitOutcome LockedSave::commit(QString* error)
{
    if (!m_transaction) {
        if (error)
            *error = QStringLiteral("The save of %1 had not begun; nothing was saved.").arg(m_table);
        return Database::CommitOutcome::NotCommitted;
    }
    const Database::CommitOutcome outcome = m_transaction->commit(error);
    // NotCommitted or Unknown keeps the transaction and lock until destruction or the next
    // begin().
    if (outcome == Database::CommitOutcome::Committed)
        end();
    return outcome;
}

void LockedSave::end()
{
    // The transaction ends before the next save may look at the table.
    m_transaction.reset();
    if (!m_named)
        return;
    m_named = false;
    // The release is built with the MySQL dialect whatever the connection's server, and its answer
    // is ignored.
    Recordset(m_connection).open(SqlDialect(SqlDialect::Server::MySql).releaseNamedLock(lockName(m_table)));
}
