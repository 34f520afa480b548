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
        const ConnectionTurn turn(db.driver());
        if (!db.commit()) {
            // The COMMIT may have reached the server before its answer was lost.
            if (error)
                *error = errorText(db);
            return CommitOutcome::Unknown;
        }
        if (check) {
            const std::optional<bool> held = check();
            if (!held) {
                outcome = CommitOutcome::Unknown;
                why = QStringLiteral("The database did not confirm the commit: the connection failed.");
            } else if (!*held) {
                outcome = CommitOutcome::NotCommitted;
                why = QStringLiteral("The database did not keep the changes: the connection failed before the "
                                     "commit.");
            }
        } else {
            PreparedStatement answer(connection);
            if (!answer.run(QStringLiteral("SELECT 1"))) {
                outcome = CommitOutcome::Unknown;
                why = QStringLiteral("The database did not confirm the commit: ") + answer.lastError();
            }
        }
    }
    if (outcome != CommitOutcome::Committed && error)
        *error = why;
    return outcome;
}

} // namespace Database
