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
// connection once the COMMIT is done; nothing, with *error saying why, when
// it cannot be read.
using CommitCheck = std::function<std::optional<bool>(QString* error)>;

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
// its answer was lost, and is Unknown. Anything but Committed sets *error:
// for NotCommitted a sentence saying why; for Unknown only the driver's
// words (empty where it gave none), or why check could not be read, which
// unknownOutcomeText puts in the one message the user reads.
[[nodiscard]] CommitOutcome commit(const QString& connection, QString* error, const CommitCheck& check = {});

// What a change that may have run did: the word after "may have been".
inline const QString Saved = QStringLiteral("saved");
inline const QString Deleted = QStringLiteral("deleted");
inline const QString Written = QStringLiteral("written");
inline const QString Cleared = QStringLiteral("cleared");

// The one message of a change whose outcome is Unknown, in every program's
// words: change names what was sent ("The new site"), done what it did
// (Saved, Deleted ...), next what the user can do to learn whether it was
// done, or that doing it again is safe; reason (the driver's words, never a
// sentence of ours) follows once, in brackets.
QString unknownOutcomeText(const QString& change, const QString& next, const QString& reason = {},
                           const QString& done = Saved);
// The same for a window that reads its list again from the database, which
// then shows whether the change is there.
inline const QString ListReadAgain = QStringLiteral(
    "The list is read again from the database: look there whether it is stored before doing it again.");

// Commits a save (a Transaction or LockedSave) and says what is known:
// Committed; NotCommitted with the save's error in *error; or Unknown with
// unknownOutcomeText(change, next, the driver's words) in *error.
template <class Save>
CommitOutcome commitSave(Save& save, const QString& change, const QString& next, QString* error)
{
    QString why;
    const CommitOutcome outcome = save.commit(&why);
    switch (outcome) {
    case CommitOutcome::Committed:
        break;
    case CommitOutcome::NotCommitted:
        if (error)
            *error = why;
        break;
    case CommitOutcome::Unknown:
        if (error)
            *error = unknownOutcomeText(change, next, why);
        break;
    }
    return outcome;
}

// The same for a window that reads its list again, as its own Outcome:
// Outcome::Done; Outcome::Failed with "what: " before the save's error (the
// error alone without what); or Outcome::Unknown with unknownOutcomeText(change,
// ListReadAgain, the driver's words).
template <class Outcome, class Save>
Outcome commitListed(Save& save, const QString& change, QString* error, const QString& what = {})
{
    QString text;
    switch (commitSave(save, change, ListReadAgain, &text)) {
    case CommitOutcome::Committed:
        return Outcome::Done;
    case CommitOutcome::Unknown:
        if (error)
            *error = text;
        return Outcome::Unknown;
    case CommitOutcome::NotCommitted:
        break;
    }
    if (error)
        *error = what.isEmpty() ? text : what + QStringLiteral(": ") + text;
    return Outcome::Failed;
}

// Whether the named connection still answers a statement. A statement or
// COMMIT that failed on a connection that answers was refused by the server;
// on one that does not, it may have run before its answer was lost.
bool answers(const QString& connection);

// For a statement committed on its own (no transaction) that failed on the
// connection: nothing where the server refused it, else the words of
// unknownOutcomeText, since it may have run before its answer was lost.
// Not for a statement inside a transaction not yet committed: the server
// rolls that transaction back when the connection is lost, so it failed.
std::optional<QString> statementOutcomeUnknown(const QString& connection, const QString& change, const QString& next,
                                               const QString& reason, const QString& done = Saved);

} // namespace Database
