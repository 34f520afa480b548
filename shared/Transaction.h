#pragma once

#include "shared/Commit.h"
#include "shared/ConnectionTurn.h"
#include "shared/Database.h"

#include <QSqlDatabase>
#include <QString>

// One logical save on a named connection: everything between begin() and
// commit() is written together or not at all. A transaction that is not
// committed is rolled back when the object goes. Beginning and ending take
// the connection's turn, as its statements do (a reader's page in flight
// on the connection is waited for).
//
// commit() says what the server did as a CommitOutcome, which does not
// convert to bool: a commit whose answer was lost (Unknown) may have written
// the changes, so it is neither a success nor "nothing written".
//
//   Transaction save(DbConnection);
//   if (!save.begin(error) || !writeRows(error))
//       return Saved::No;      // nothing written
//   switch (save.commit(error)) {
//   case Database::CommitOutcome::Committed:
//       return Saved::Yes;
//   case Database::CommitOutcome::NotCommitted:
//       return Saved::No;      // nothing written
//   case Database::CommitOutcome::Unknown:
//       return Saved::Unknown; // perhaps written: say so (Database::unknownOutcomeText)
//   }
//
// Database::commitSave does the same and words the unknown outcome.
class Transaction {
public:
    explicit Transaction(const QString& connection)
        : m_connection(connection) { }
    ~Transaction()
    {
        if (m_open) {
            QSqlDatabase db = Database::connection(m_connection);
            const ConnectionTurn turn(db.driver());
            db.rollback();
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool begin(QString* error)
    {
        QSqlDatabase db = Database::connection(m_connection);
        const ConnectionTurn turn(db.driver());
        m_open = db.transaction();
        if (!m_open && error)
            *error = QStringLiteral("The database refused to start a transaction: ") + Database::errorText(db);
        return m_open;
    }

    // What the server is known to have done with the changes
    // (Database::commit): Committed once it holds them; otherwise *error
    // says why (for Unknown, the driver's words only: the caller says what
    // may have been saved, with Database::unknownOutcomeText).
    [[nodiscard]] Database::CommitOutcome commit(QString* error)
    {
        QString why;
        const Database::CommitOutcome outcome = Database::commit(m_connection, &why);
        switch (outcome) {
        case Database::CommitOutcome::Committed:
            m_open = false;
            break;
        case Database::CommitOutcome::NotCommitted:
            if (error)
                *error = QStringLiteral("The changes could not be committed: ") + why;
            break;
        case Database::CommitOutcome::Unknown:
            if (error)
                *error = why;
            break;
        }
        return outcome;
    }

private:
    QString m_connection;
    bool m_open = false;
};
