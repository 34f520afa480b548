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
// connection never sent the COMMIT on it). A COMMIT the driver reports as
// failed is NotCommitted only when the connection still answers (the server
// refused it and rolled back); otherwise it may have run on the server before
// its answer was lost, and is Unknown. Anything but Committed sets *error.
CommitOutcome commit(const QString& connection, QString* error, const CommitCheck& check = {});

// The same where only success counts: true once the server holds the
// transaction; *outcome (when given) says what is known otherwise.
inline bool commitConfirmed(const QString& connection, QString* error, CommitOutcome* outcome = nullptr)
{
    const CommitOutcome done = commit(connection, error);
    if (outcome)
        *outcome = done;
    return done == CommitOutcome::Committed;
}

// The message of a save whose outcome is Unknown, in every program's words:
// change names what was sent ("The new site"), next what the user can do to
// learn whether it was saved, or that doing it again is safe; reason (the
// driver's words) follows in brackets.
QString unknownOutcomeText(const QString& change, const QString& next, const QString& reason = {});
// The same for a window that reads its list again from the database, which
// then shows whether the change is there.
inline const QString ListReadAgain = QStringLiteral(
    "The list is read again from the database: look there whether it is stored before doing it again.");
QString unknownListedText(const QString& change, const QString& reason = {});

// Commits a save (a Transaction or LockedSave) of a window that reads its
// list again: Outcome::Done; Outcome::Failed with the save's error; or, where
// the answer was lost, Outcome::Unknown with unknownListedText(change).
template <class Outcome, class Save>
Outcome commitListed(Save& save, const QString& change, QString* error)
{
    QString why;
    if (save.commit(&why))
        return Outcome::Done;
    const bool unknown = save.outcome() == CommitOutcome::Unknown;
    if (error)
        *error = unknown ? unknownListedText(change, why) : why;
    return unknown ? Outcome::Unknown : Outcome::Failed;
}

// Whether the named connection still answers a statement. A statement or
// COMMIT that failed on a connection that answers was refused by the server;
// on one that does not, it may have run before its answer was lost.
bool answers(const QString& connection);

// For a statement committed on its own (no transaction) that failed on the
// connection: nothing where the server refused it, else the words of
// unknownOutcomeText, since it may have run before its answer was lost.
std::optional<QString> statementOutcomeUnknown(const QString& connection, const QString& change, const QString& next,
                                               const QString& reason);

} // namespace Database
