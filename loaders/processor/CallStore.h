#pragma once

#include "loaders/processor/CallRecord.h"
#include "shared/PreparedStatement.h"
#include "shared/SqlDialect.h"

#include <QList>
#include <QString>

#include <optional>

// Writes handled raw rows in batches: their call records into tblphonedata,
// their rejected lines into tblbaddata, and deletes the raw rows, all in one
// transaction, so a row is either stored and gone or untouched.
class CallStore {
public:
    CallStore(const QString& connection, const SqlDialect& dialect);

    void addCall(const CallRecord& record);
    void addRejected(const QString& text);
    void addHandled(qint64 rawId);  // the raw row to delete with the batch

    int pending() const { return int(m_handled.size()); }

    // Stores the batch and deletes its raw rows in one transaction. On a
    // failure nothing of the batch is kept and error()/errorCode() say why.
    bool commit();

    QString error() const { return m_error; }
    QString errorCode() const { return m_errorCode; }

private:
    bool writeBatch();
    bool execute(const QString& sql, const QVariantList& binds);
    bool executeFullInsert(const QString& insertHead, const QVariantList& binds);
    void clear();

    QString m_connection;
    SqlDialect m_dialect;
    QList<CallRecord> m_calls;
    QStringList m_rejected;
    QList<qint64> m_handled;
    QString m_error;
    QString m_errorCode;
    // The insert of a full statement's worth of call records, prepared once
    // and run again with new values for every full part of every batch.
    std::optional<PreparedStatement> m_fullInsert;
};
