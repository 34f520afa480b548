/*
 * Computes the cost of every answered external call and stores the costs in tblcostcount.
 * computeCosts opens a connection named for the calling thread, runs computeCostsOn on it and then
 * closes it. computeCostsOn checks that the connection is open, takes the run lock, loads the
 * tariffs and passes them to replaceCosts. replaceCosts counts the calls, empties tblcostcount
 * inside a transaction, reads the calls, prices each one in memory and hands the prices to
 * CostWriter, which gathers them into multi-row inserts. Only when the commit succeeds does
 * computeCostsOn analyse the table and set ok.
 */
#include "reports/costing/ComputeCosts.h"

#include "platform/MessageBox.h"
#include "reports/costing/Billing.h"
#include "reports/costing/LookupService.h"
#include "shared/Commit.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/RowReader.h"
#include "shared/RunLock.h"
#include "shared/TableAnalysis.h"
#include "shared/TableRewrite.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

namespace Reports {

namespace {

// A result with ok false and only the error set, so rows is 0 and outcomeUnknown is false.
ComputeCostsResult failed(const QString& error)
{
    ComputeCostsResult result;
    result.error = error;
    return result;
}

// Builds one INSERT with one placeholder pair per row. For example, 3 rows give "VALUES (?, ?),
// (?, ?), (?, ?)". The reserve allows 8 characters per row, which is the length of ", (?, ?)".
QString insertStatement(const SqlDialect& dialect, int rows)
{
    QString sql = QStringLiteral("INSERT INTO tblcostcount (%1, %2) VALUES ")
                      .arg(dialect.name(QStringLiteral("DataID")), dialect.name(QStringLiteral("Cost")));
    sql.reserve(sql.size() + rows * 8);
    for (int i = 0; i < rows; ++i)
        sql += i == 0 ? QStringLiteral("(?, ?)") : QStringLiteral(", (?, ?)");
    return sql;
}

// The costs written as they are computed, in bound multi-row inserts.
class CostWriter {
public:
    // The writer holds the dialect by reference, so the dialect must outlive it. Enough values are
    // reserved for one full batch of ID and cost pairs.
    CostWriter(const QString& connectionName, const SqlDialect& dialect, int total,
               const ComputeCostsProgress& progress)
        : m_dialect(dialect), m_batch(connectionName), m_total(total), m_progress(progress)
    {
        m_values.reserve(ComputeCostsBatchRows * 2);
    }

    // Each call adds two values. The short-circuit means flush runs only when the buffer holds a
    // full batch of ComputeCostsBatchRows pairs, so false comes only from a failed flush.
    bool add(const QString& dataId, const QString& cost, QString* error)
    {
        m_values.append(dataId);
        m_values.append(cost);
        return m_values.size() < ComputeCostsBatchRows * 2 || flush(error);
    }

    // Prepares again only when the pair count differs from the last prepared statement. For
    // example, 1203 calls give two flushes of 500 that share one statement, then a final flush of
    // 203 that prepares a new one. On failure the values are kept, and the caller then rolls back.
    bool flush(QString* error)
    {
        const int count = int(m_values.size() / 2);
        if (count == 0)
            return true;
        if (count != m_prepared) {
            if (!m_batch.prepare(insertStatement(m_dialect, count))) {
                *error = QStringLiteral("The costs could not be written: ") + m_batch.lastError();
                return false;
            }
            m_prepared = count;
        }
        if (!m_batch.execute(m_values)) {
            *error = QStringLiteral("The costs could not be written: ") + m_batch.lastError();
            return false;
        }
        m_values.clear();
        m_written += count;
        // The total was counted before the read, so more rows may be written than were counted.
        // qMax keeps done from passing total.
        if (m_progress)
            m_progress(m_written, qMax(m_total, m_written));
        return true;
    }

    int written() const { return m_written; }

private:
    const SqlDialect& m_dialect;
    PreparedStatement m_batch;
    int m_prepared = 0; // rows of the statement prepared in m_batch
    // Alternates DataID and Cost, in the order of each placeholder pair.
    QVariantList m_values;
    int m_total = 0;
    int m_written = 0;
    ComputeCostsProgress m_progress;
};

// The costs of the answered external calls, replacing the old ones in one
// transaction; false with *error when anything fails (the transaction is
// then rolled back). The calls are read in pages of their IDs as the costs
// are written.
bool replaceCosts(const QString& connectionName, const SqlDialect& dialect, const LookupService& tariffs,
                  BillingUnit unit, const ComputeCostsProgress& progress, ComputeCostsResult* result,
                  QString* error)
{
    // "00:00:00" marks an unanswered call. A call whose Duration is NULL still passes the filter
    // and is priced.
    const QString unanswered = QStringLiteral("00:00:00");
    const QString id = dialect.name(QStringLiteral("ID"));
    const QString duration = dialect.name(QStringLiteral("Duration"));
    const QString answeredExternal = QStringLiteral("%1 = ? AND (%2 IS NULL OR %2 <> ?)")
                                         .arg(dialect.name(QStringLiteral("Internal")), duration);
    PreparedStatement count(connectionName);
    // The count runs before the transaction begins, and finish() closes its result before the same
    // connection starts the transaction.
    if (!count.run(QStringLiteral("SELECT COUNT(*) FROM tblphonedata WHERE ") + answeredExternal, {0, unanswered})
        || !count.nextRow()) {
        *error = QStringLiteral("The calls could not be read: ") + count.lastError();
        return false;
    }
    const int total = count.query().value(0).toInt();
    count.query().finish();

    QSqlDatabase db = Database::connection(connectionName);
    if (!db.transaction()) {
        *error = QStringLiteral("The transaction could not be started: ") + Database::errorText(db);
        return false;
    }
    // Every failure after the transaction begins goes through here, so the emptied table is
    // restored. It returns false so callers can return its value.
    auto rollBack = [&db, error](const QString& what) {
        db.rollback();
        *error = what;
        return false;
    };
    QString why;
    // The table is emptied inside the transaction, so a rollback brings the old costs back.
    if (!emptyForRewrite(connectionName, QStringLiteral("tblcostcount"), &why))
        return rollBack(QStringLiteral("The old costs could not be removed: ") + why);
    if (progress)
        progress(0, total);

    RowReader calls(connectionName);
    // Columns 0, 1 and 2 are ID, Duration and DestNum, which matches string(0), string(1) and
    // string(2) below. The filter and its values are the ones the count used.
    if (!calls.open({{id, duration, dialect.name(QStringLiteral("DestNum"))}, QStringLiteral("tblphonedata"), answeredExternal, {0, unanswered}, {id}}))
        return rollBack(QStringLiteral("The calls could not be read: ") + calls.lastError());
    CostWriter writer(connectionName, dialect, total, progress);
    QElapsedTimer clock;
    QString writeError;
    while (calls.next()) {
        // Restarted for each call, so only the lookup and formatting are timed, not the reading or
        // the writing.
        clock.start();
        const QString cost = LookupService::FormatPence(tariffs.ComputeCallCost(calls.string(1), calls.string(2), unit));
        result->inMemoryNanoseconds += clock.nsecsElapsed();
        if (!writer.add(calls.string(0), cost, &writeError))
            return rollBack(writeError);
    }
    // next() returns false both at the end and on an error; failed() tells the two apart.
    if (calls.failed())
        return rollBack(QStringLiteral("The calls could not be read: ") + calls.lastError());
    // Writes the last, partial batch. Without this, up to 499 costs would be lost.
    if (!writer.flush(&writeError))
        return rollBack(writeError);
    switch (Database::commit(connectionName, &why)) {
    case Database::CommitOutcome::Committed:
        result->rows = writer.written();
        return true;
    case Database::CommitOutcome::NotCommitted:
        return rollBack(QStringLiteral("The costs could not be committed: ") + why);
    case Database::CommitOutcome::Unknown:
        // The driver's words alone: computeCostsFailedText says the rest.
        result->outcomeUnknown = true;
        return rollBack(why);
    }
    // Reached only if commit returns a value none of the cases handle.
    return rollBack(why);
}

} // namespace

bool askToComputeCosts()
{
    return MessageBox::show(ComputeCostsQuestion, ComputeCostsTitle, MessageBox::Icon::Information,
                            MessageBox::Buttons::YesNo)
        == MessageBox::Result::Yes;
}

// An unknown commit outcome gets the message from Database::unknownOutcomeText together with
// advice to run again; every other failure gets the plain message followed by the error.
QString computeCostsFailedText(const ComputeCostsResult& result)
{
    if (result.outcomeUnknown)
        return Database::unknownOutcomeText(QStringLiteral("The new call costs"),
                                            QStringLiteral("Compute Costs again to be sure: a new run gives the same "
                                                           "costs from the same calls and tariffs."),
                                            result.error);
    return QStringLiteral("The call costs could not be computed, and the costs computed before are kept.\n\n")
        + result.error;
}

// Order matters: a closed connection fails before any lock is taken, and a busy lock ends the run
// before the tariffs are read. The lock object lives until return, across the load, the rewrite
// and the analysis.
ComputeCostsResult computeCostsOn(const QString& connectionName, const QString& billing,
                                  const ComputeCostsProgress& progress)
{
    const std::optional<SqlDialect> dialect = Database::dialect(connectionName);
    if (!dialect)
        return failed(QStringLiteral("The database connection is not open."));

    RunLock lock;
    switch (lock.takeBeside(ComputeCostsRunLock, connectionName)) {
    case RunLock::Result::Taken:
        break;
    case RunLock::Result::Busy:
        return failed(ComputeCostsBusy);
    case RunLock::Result::Failed:
        return failed(lock.error());
    }

    QString error;
    const std::shared_ptr<const LookupService> tariffs =
        LookupService::load(connectionName, {LookupTable::Costs}, &error);
    if (!tariffs)
        return failed(error);

    // Created before replaceCosts so that outcomeUnknown and the timing it sets are kept in the
    // failure result.
    ComputeCostsResult result;
    if (!replaceCosts(connectionName, *dialect, *tariffs, billingUnit(BillingRule::ComputeCosts, billing), progress,
                      &result, &error)) {
        result.error = error;
        return result;
    }
    // The whole table is new: reports read it next.
    analyseWrittenTables(connectionName, {{QStringLiteral("tblcostcount"), result.rows, true}});
    result.ok = true;
    return result;
}

ComputeCostsResult computeCosts(const DatabaseSettings& settings, const QString& billing,
                                const ComputeCostsProgress& progress)
{
    // The name comes from the thread ID, so runs on different threads open connections with
    // different names.
    const QString name = QStringLiteral("ComputeCosts-%1").arg(quintptr(QThread::currentThreadId()));
    QString error;
    ComputeCostsResult result;
    if (Database::openConnection(settings, name, &error))
        result = computeCostsOn(name, billing, progress);
    else
        result = failed(error);
    // Called whether or not the open succeeded.
    Database::closeConnection(name);
    return result;
}

} // namespace Reports
