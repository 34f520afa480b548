/*
 * Tells what a COMMIT or a lone statement did on the server by following the driver's answer with
 * a probe on the same connection. commit runs the COMMIT and then either the caller's check or
 * SELECT 1. answers is that probe on its own, and statementOutcomeUnknown uses it to choose
 * between no message and the unknownOutcomeText one.
 */
#include "shared/Commit.h"

#include "shared/ConnectionTurn.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"

#include <QSqlDatabase>

namespace Database {

CommitOutcome commit(const QString& connection, QString* error, const CommitCheck& check)
{
    QString why;
    CommitOutcome outcome = CommitOutcome::Committed;
    {
        QSqlDatabase db = Database::connection(connection);
        // The turn is held through the COMMIT and its confirmation, so no statement from another
        // thread lands between them; it is released before *error is set.
        const ConnectionTurn turn(db.driver());
        if (!db.commit()) {
            // A server that refused the COMMIT answers the next statement;
            // one whose connection failed may have run it before its answer
            // was lost.
            why = errorText(db);
            const bool refused = answers(connection);
            if (error)
                *error = refused ? QStringLiteral("The database refused the commit: ") + why : why;
            return refused ? CommitOutcome::NotCommitted : CommitOutcome::Unknown;
        }
        if (check) {
            const std::optional<bool> held = check(&why);
            if (!held) {
                // A check that could not read its row leaves its own reason in why.
                outcome = CommitOutcome::Unknown;
            } else if (!*held) {
                outcome = CommitOutcome::NotCommitted;
                why = QStringLiteral("The database did not keep the changes: the connection failed before the "
                                     "commit.");
            }
        } else {
            PreparedStatement answer(connection);
            if (!answer.run(QStringLiteral("SELECT 1"))) {
                outcome = CommitOutcome::Unknown;
                why = answer.lastError();
            }
        }
    }
    if (outcome != CommitOutcome::Committed && error)
        *error = why;
    return outcome;
}

QString unknownOutcomeText(const QString& change, const QString& next, const QString& reason, const QString& done)
{
    // Example: reason "timeout" puts " (timeout)" before the full stop; an empty reason adds
    // nothing there.
    const QString cause = reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason);
    return QStringLiteral("%1 may have been %2 or not: the connection to the database was lost after the change "
                          "was sent, before the database answered%3. %4")
        .arg(change, done, cause, next);
}

bool answers(const QString& connection)
{
    PreparedStatement answer(connection);
    return answer.run(QStringLiteral("SELECT 1"));
}

std::optional<QString> statementOutcomeUnknown(const QString& connection, const QString& change, const QString& next,
                                               const QString& reason, const QString& done)
{
    if (answers(connection))
        return std::nullopt;
    return unknownOutcomeText(change, next, reason, done);
}

} // namespace Database
