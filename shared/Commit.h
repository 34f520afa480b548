#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace Database {

// What the server is known to have done with a transaction's COMMIT.
enum class CommitOutcome {
    Committed,    // the server holds the transaction's changes
    NotCommitted, // the server rolled the transaction back
    Unknown       // the server may hold them or not: the connection failed meanwhile
};

// Whether a row the transaction wrote is on the server, read on the same
// connection once the COMMIT is done; nothing when it cannot be read.
using CommitCheck = std::function<std::optional<bool>()>;

// Commits the transaction of a named connection, under its turn, and
// confirms that the server holds it. The driver's word is not enough:
// psqlODBC forgets its transaction when the connection fails under a
// follow-up of its own (after a statement whose answer came), and then
// reports a COMMIT it never sent as done, while the server has rolled the
// transaction back; QSqlDatabase::isOpen() stays true meanwhile. So a
// COMMIT the driver reports is confirmed on the server: by check where the
// transaction wrote a row to look for, else by a statement that only a
// connection still open to the server answers (a driver that lost its
// connection never sent the COMMIT on it). Anything but Committed sets
// *error.
CommitOutcome commit(const QString& connection, QString* error, const CommitCheck& check = {});

// The same where only success counts: true once the server holds the transaction.
inline bool commitConfirmed(const QString& connection, QString* error)
{
    return commit(connection, error) == CommitOutcome::Committed;
}

} // namespace Database
