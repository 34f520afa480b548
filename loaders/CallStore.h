#pragma once

#include "loaders/CallRecord.h"
#include "shared/PreparedStatement.h"
#include "shared/SqlDialect.h"
#include "shared/Transaction.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Loaders {

// Where the time of a load goes, in nanoseconds: reading raw rows, cutting
// them, and the store's three statements and its commits.
struct LoadTimes {
    qint64 fetch = 0;
    qint64 parse = 0;
    qint64 insert = 0;
    qint64 remove = 0;
    qint64 commit = 0;
};

// The one writer of call records (tblphonedata) and rejected lines
// (tblbaddata) for both loaders. Rows are added, then written in few
// multi-row statements inside one transaction that the first write starts
// and commit() ends; the processor's handled raw rows are deleted in the same
// transaction, so a raw row is either stored and gone or untouched. Every
// text is stored as it stands, an empty one as '' (never NULL).
class CallStore {
public:
    CallStore(const QString& connection, const SqlDialect& dialect);
    ~CallStore(); // rolls back a transaction left open
    CallStore(const CallStore&) = delete;
    CallStore& operator=(const CallStore&) = delete;

    void addCall(const CallRecord& record);
    void addRejected(const QString& text);
    // A raw row the batch handled: deleted with it. A batch that finds fewer
    // of its raw rows than it handled (another run took them) fails whole.
    void addHandled(qint64 rawId);

    // Rows added and not yet written.
    int pending() const { return int(m_calls.size() + m_rejected.size() + m_handled.size()); }

    // Starts the transaction now (when none is open), so that a statement of
    // the caller's own on the connection joins it. False as write().
    bool begin();
    // Writes the rows added so far, within the transaction (started here
    // when none is open). False on a failure: the transaction is rolled back,
    // nothing written since it started is kept, and error() says why.
    bool write();
    // Writes what is left and commits; false on a failure: all rolled back,
    // or, where commitOutcomeUnknown(), the commit's answer lost, so the
    // server may hold it all.
    bool commit();
    bool commitOutcomeUnknown() const { return m_commitUnknown; }
    // Drops the rows added and rolls back what was written.
    void rollback();

    QString error() const { return m_error; }
    QString errorCode() const { return m_errorCode; }
    const LoadTimes& times() const { return m_times; }

private:
    bool writeCalls();
    bool writeCallArrays(const QString& head);
    bool writeCallJson(const QString& head);
    bool hasJsonTable();
    bool writeRejected();
    bool deleteHandled();
    bool run(PreparedStatement& statement, const QVariantList& values);
    bool fail(const QString& error, const QString& code = {});
    PreparedStatement* prepared(std::optional<PreparedStatement>& slot, const QString& sql);

    QString m_connection;
    SqlDialect m_dialect;
    int m_rowsPerInsert;
    std::optional<Transaction> m_transaction; // begun by the first write, ended by commit() or rollback()
    std::optional<bool> m_jsonTable;          // the MySQL/MariaDB server reads JSON as rows
    QList<CallRecord> m_calls;
    QStringList m_rejected;
    QList<qint64> m_handled;
    QString m_error;
    QString m_errorCode;
    bool m_commitUnknown = false; // the last commit's answer was lost
    LoadTimes m_times;
    // Statements of a full part, prepared once and run again with new values.
    std::optional<PreparedStatement> m_callInsert;
    std::optional<PreparedStatement> m_rangeDelete;
};

} // namespace Loaders
