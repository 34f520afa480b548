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
//   Transaction save(DbConnection);
//   if (!save.begin(error) || !writeRows(error) || !save.commit(error))
//       return false;   // nothing written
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

    // True only once the server is known to hold the changes
    // (Database::commit); outcome() then says what is known, and *error
    // why (for Unknown, the driver's words only).
    bool commit(QString* error)
    {
        QString why;
        if (Database::commitConfirmed(m_connection, &why, &m_outcome)) {
            m_open = false;
            return true;
        }
        // An unknown outcome keeps only the driver's words: the caller says
        // what may have been saved (Database::unknownOutcomeText).
        if (error)
            *error = m_outcome == Database::CommitOutcome::Unknown
                ? why
                : QStringLiteral("The changes could not be committed: ") + why;
        return false;
    }

    // What the server did with the last commit(): Unknown where its answer
    // was lost, so the changes may be there or not.
    Database::CommitOutcome outcome() const { return m_outcome; }

private:
    QString m_connection;
    bool m_open = false;
    Database::CommitOutcome m_outcome = Database::CommitOutcome::NotCommitted;
};
