/*
 * Gathers one batch of handled raw rows and stores it with a single commit(). The batch holds call
 * records, rejected lines and raw row ids. commit() opens one transaction, inserts the calls into
 * tblphonedata and the lines into tblbaddata in multi-row statements, then deletes the raw rows by
 * id. Parts of exactly a full statement's size reuse one prepared insert, kept from batch to
 * batch; a shorter last part is built and run once. On any failure the transaction is rolled back,
 * the prepared insert is dropped and the batch is cleared, so the caller must add its rows again
 * to retry.
 */
#include "loaders/processor/CallStore.h"

#include "shared/Database.h"
#include "shared/Recordset.h"

#include <QSqlDatabase>

namespace {

// Rows per statement: few round trips, within each server's limit of bound
// values (15 a call record; SQL Server takes at most 2100 in one statement,
// the PostgreSQL driver fails on much more than 4000).
int rowsPerStatement(const SqlDialect& dialect)
{
    // With 15 values a row, SQL Server gets 100 × 15 = 1500 bound values, under its 2100, and the
    // others get 250 × 15 = 3750, under the driver's 4000.
    return dialect.server() == SqlDialect::Server::SqlServer ? 100 : 250;
}

// Placeholder rows for a VALUES list: valueRows(2, 3) gives "(?,?,?),(?,?,?)".
QString valueRows(int rows, int valuesPerRow)
{
    const QString row = QLatin1Char('(') + QStringList(valuesPerRow, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringList(rows, row).join(QLatin1Char(','));
}

} // namespace

CallStore::CallStore(const QString& connection, const SqlDialect& dialect)
    : m_connection(connection), m_dialect(dialect)
{
}

void CallStore::addCall(const CallRecord& record)
{
    m_calls.append(record);
}

void CallStore::addRejected(const QString& text)
{
    m_rejected.append(text);
}

void CallStore::addHandled(qint64 rawId)
{
    m_handled.append(rawId);
}

void CallStore::clear()
{
    m_calls.clear();
    m_rejected.clear();
    m_handled.clear();
}

bool CallStore::execute(const QString& sql, const QVariantList& binds)
{
    Recordset statement(m_connection);
    if (statement.execute(sql, binds))
        return true;
    m_error = statement.lastError();
    m_errorCode = statement.lastErrorCode();
    return false;
}

bool CallStore::executeFullInsert(const QString& insertHead, const QVariantList& binds)
{
    if (!m_fullInsert) {
        m_fullInsert.emplace(m_connection);
        // The placeholder count, 15 a row, must match the fifteen values writeBatch binds for each
        // CallRecord, in the order of callColumns().
        if (!m_fullInsert->prepare(insertHead + valueRows(rowsPerStatement(m_dialect), 15))) {
            m_error = m_fullInsert->lastError();
            m_errorCode = m_fullInsert->lastErrorCode();
            m_fullInsert.reset();
            return false;
        }
    }
    if (m_fullInsert->execute(binds))
        return true;
    m_error = m_fullInsert->lastError();
    m_errorCode = m_fullInsert->lastErrorCode();
    // Prepared afresh next time, in case the failure left it unusable.
    m_fullInsert.reset();
    return false;
}

bool CallStore::writeBatch()
{
    QStringList columns;
    for (const QString& column : callColumns())
        columns.append(m_dialect.name(column));
    const QString callInsert = QStringLiteral("INSERT INTO tblphonedata (%1) VALUES ").arg(columns.join(QLatin1Char(',')));
    const int rows = rowsPerStatement(m_dialect);
    for (qsizetype first = 0; first < m_calls.size(); first += rows) {
        const QList<CallRecord> part = m_calls.mid(first, rows);
        QVariantList binds;
        binds.reserve(part.size() * 15);
        for (const CallRecord& r : part) {
            binds << r.Date << r.Time << r.Duration << r.Extension << r.NumRings << r.OrigNum << r.DestNum
                  << r.Internal << r.Error << r.Supervision << r.Speedcall << r.Forward << r.Trunk
                  << r.Account << r.Site;
        }
        // Only a part of exactly rows records fits the prepared statement. For example, 230
        // records on SQL Server go as two full parts of 100 through the prepared insert and a last
        // part of 30 as a statement of its own.
        const bool stored = part.size() == rows ? executeFullInsert(callInsert, binds)
                                                : execute(callInsert + valueRows(int(part.size()), 15), binds);
        if (!stored)
            return false;
    }
    for (qsizetype first = 0; first < m_rejected.size(); first += rows) {
        const QStringList part = m_rejected.mid(first, rows);
        QVariantList binds(part.begin(), part.end());
        if (!execute(QStringLiteral("INSERT INTO tblbaddata (%1) VALUES ").arg(m_dialect.name(QStringLiteral("Data")))
                         + valueRows(int(part.size()), 1),
                     binds))
            return false;
    }
    // The raw rows go in few statements: one bound value a row, well within
    // every server's limit.
    const int ids = 1000;
    // Ids are bound in groups of up to 1000, so 2500 handled rows take three DELETE statements.
    for (qsizetype first = 0; first < m_handled.size(); first += ids) {
        QVariantList binds;
        for (const qint64 id : m_handled.mid(first, ids))
            binds.append(id);
        const QString marks = QStringList(binds.size(), QStringLiteral("?")).join(QLatin1Char(','));
        if (!execute(QStringLiteral("DELETE FROM tblrawdata WHERE %1 IN (%2)").arg(m_dialect.name(QStringLiteral("ID")), marks),
                     binds))
            return false;
    }
    return true;
}

bool CallStore::commit()
{
    m_error.clear();
    m_errorCode.clear();
    // An empty batch succeeds without opening a transaction.
    if (m_handled.isEmpty() && m_calls.isEmpty() && m_rejected.isEmpty())
        return true;
    QSqlDatabase db = Database::connection(m_connection);
    if (!db.transaction()) {
        m_error = QStringLiteral("A transaction cannot be started: %1").arg(Database::errorText(db));
        return false;
    }
    if (!writeBatch()) {
        // execute() has already set the error; the rollback undoes the parts written so far, and
        // the prepared insert is dropped so the next batch prepares it afresh.
        db.rollback();
        m_fullInsert.reset();
        clear();
        return false;
    }
    if (!db.commit()) {
        m_error = QStringLiteral("The stored rows cannot be committed: %1").arg(Database::errorText(db));
        db.rollback();
        m_fullInsert.reset();
        clear();
        return false;
    }
    // The batch is cleared only after the commit succeeds.
    clear();
    return true;
}
