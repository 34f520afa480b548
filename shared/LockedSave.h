#pragma once

#include "shared/Transaction.h"

#include <QString>

#include <optional>

// A save that looks at a table's rows and then adds to it (a name not yet
// taken, the next free number, the numbers not yet listed) as one step among
// all users: begin() waits until no other such save of the table is under
// way, then the save's own reads and writes run in one transaction. Two users
// adding the group "Sales" at once so store one group, and the later one
// reads the earlier one's row and is told the name is taken.
//
// On PostgreSQL and SQL Server the table is locked within the transaction
// (SqlDialect::lockTableForRewrite). MariaDB/MySQL give no such lock, so
// there the save holds a named server lock for the table, taken before the
// transaction starts and let go after it ends. On every server begin()
// waits at most WaitSeconds for another user's save, then gives up with
// "Another user's change to <table> is still being saved. Nothing was
// saved; please try again." The wait is on the caller's thread: a window
// that begins a save may not answer for up to that limit.
//
// commit() says what the server did, as Transaction::commit does: an
// Unknown outcome may have written the row.
//
//   LockedSave save(DbConnection, QStringLiteral("tblgroupnames"));
//   if (!save.begin(error) || nameTaken(error) || !insertRow(error))
//       return Outcome::Failed;   // nothing written
//   return Database::commitListed<Outcome>(save, QStringLiteral("The group \"%1\"").arg(name), error);
class LockedSave {
public:
    // How long begin() waits for another user's save of the table before
    // it gives up.
    static constexpr int WaitSeconds = 60;
    // Sets that wait for every save from now on (tests make it shorter).
    static void setWaitSeconds(int seconds);

    LockedSave(const QString& connection, const QString& table);
    ~LockedSave(); // an uncommitted save is rolled back, then the next one let in
    LockedSave(const LockedSave&) = delete;
    LockedSave& operator=(const LockedSave&) = delete;

    bool begin(QString* error);
    // Transaction::commit; a save that was not begun is NotCommitted.
    [[nodiscard]] Database::CommitOutcome commit(QString* error);

    // The MariaDB/MySQL lock name of a table's saves.
    static QString lockName(const QString& table);

private:
    void end();

    QString m_connection;
    QString m_table;
    std::optional<Transaction> m_transaction;
    bool m_named = false; // the MariaDB/MySQL lock is held
};
