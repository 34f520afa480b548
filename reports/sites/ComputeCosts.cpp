/*
 * Recomputes the table of call costs. It opens a connection named for the calling thread and loads
 * the cost tariffs. It reads every call whose Internal column is 0 and computes a formatted cost
 * in memory for each answered one. It then replaces the whole of tblcostcount in one transaction,
 * using multi-row inserts. A failure at any stage comes back as a ComputeCostsResult that carries
 * only the error. The progress callback receives (done, total) after each batch is written.
 */
#include "reports/sites/ComputeCosts.h"

#include "platform/MessageBox.h"
#include "reports/sites/LookupService.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>

#include <vector>

namespace {

struct CostRow {
    QString dataId;
    QString cost;
};

struct Call {
    QString id;
    QString duration;
    QString destNum;
};

// Only error is filled in; every other field keeps its default.
ComputeCostsResult failed(const QString& error)
{
    ComputeCostsResult result;
    result.error = error;
    return result;
}

// Builds one INSERT with a placeholder pair for each row: for rows = 3, "... VALUES (?, ?), (?,
// ?), (?, ?)". The reserve allows 8 characters per row, the length of ", (?, ?)".
QString insertStatement(const SqlDialect& dialect, int rows)
{
    QString sql = QStringLiteral("INSERT INTO tblcostcount (%1, %2) VALUES ")
                      .arg(dialect.name(QStringLiteral("DataID")), dialect.name(QStringLiteral("Cost")));
    sql.reserve(sql.size() + rows * 8);
    for (int i = 0; i < rows; ++i)
        sql += i == 0 ? QStringLiteral("(?, ?)") : QStringLiteral(", (?, ?)");
    return sql;
}

// The rows written in one transaction; false with *error when any statement
// fails (the transaction is then rolled back).
bool replaceCosts(const QString& connectionName, const SqlDialect& dialect, const std::vector<CostRow>& rows,
                  const ComputeCostsProgress& progress, QString* error)
{
    QSqlDatabase db = Database::connection(connectionName);
    if (!db.transaction()) {
        *error = QStringLiteral("The transaction could not be started: ") + Database::errorText(db);
        return false;
    }
    // Rolls back and hands the message back, so each failure path sets *error and undoes the
    // transaction in one statement.
    auto rollBack = [&db](const QString& what) {
        db.rollback();
        return what;
    };
    PreparedStatement statement(connectionName);
    // The delete runs inside the transaction, so the old costs come back with the rollback if any
    // later step fails.
    if (!statement.run(QStringLiteral("DELETE FROM tblcostcount"))) {
        *error = rollBack(QStringLiteral("The old costs could not be removed: ") + statement.lastError());
        return false;
    }
    const int total = int(rows.size());
    // The callback gets (0, total) before the first batch. With no rows the loop is skipped, and
    // the commit leaves the table empty.
    if (progress)
        progress(0, total);
    PreparedStatement batch(connectionName);
    int prepared = 0;   // rows of the statement prepared in batch
    QVariantList values;
    for (int done = 0; done < total;) {
        // Rows go in batches of ComputeCostsBatchRows. The statement is prepared again only when
        // the batch size changes. For 2500 rows and a batch size of 1000, the counts are 1000,
        // 1000 and 500, so the statement is prepared twice.
        const int count = qMin(ComputeCostsBatchRows, total - done);
        if (count != prepared) {
            if (!batch.prepare(insertStatement(dialect, count))) {
                *error = rollBack(QStringLiteral("The costs could not be written: ") + batch.lastError());
                return false;
            }
            prepared = count;
        }
        // Values are bound in row order as DataID then Cost, matching the placeholder pairs.
        values.clear();
        values.reserve(count * 2);
        for (int i = done; i < done + count; ++i) {
            values.append(rows[size_t(i)].dataId);
            values.append(rows[size_t(i)].cost);
        }
        if (!batch.execute(values)) {
            *error = rollBack(QStringLiteral("The costs could not be written: ") + batch.lastError());
            return false;
        }
        done += count;
        if (progress)
            progress(done, total);
    }
    // A failed commit is rolled back as well, so the earlier costs stay.
    if (!db.commit()) {
        *error = rollBack(QStringLiteral("The costs could not be committed: ") + Database::errorText(db));
        return false;
    }
    return true;
}

} // namespace

bool askToComputeCosts()
{
    // Only a Yes answer counts as agreement; any other result gives false.
    return MessageBox::show(ComputeCostsQuestion, ComputeCostsTitle, MessageBox::Icon::Information,
                            MessageBox::Buttons::YesNo)
           == MessageBox::Result::Yes;
}

QString computeCostsFailedText(const QString& error)
{
    return QStringLiteral("The call costs could not be computed, and the costs computed before are kept.\n\n")
           + error;
}

ComputeCostsResult computeCostsOn(const QString& connectionName, const QString& billing,
                                  const ComputeCostsProgress& progress)
{
    // No dialect means the connection is not open, so nothing further is tried.
    const std::optional<SqlDialect> dialect = Database::dialect(connectionName);
    if (!dialect)
        return failed(QStringLiteral("The database connection is not open."));

    QString error;
    const std::shared_ptr<const LookupService> tariffs =
        LookupService::load(connectionName, {LookupTable::Costs}, &error);
    if (!tariffs)
        return failed(error);

    // The answered external calls, read to the end before anything is written.
    std::vector<Call> calls;
    {
        PreparedStatement query(connectionName);
        const QString sql = QStringLiteral("SELECT %1, %2, %3 FROM tblphonedata WHERE %4 = ?")
                                .arg(dialect->name(QStringLiteral("ID")), dialect->name(QStringLiteral("Duration")),
                                     dialect->name(QStringLiteral("DestNum")), dialect->name(QStringLiteral("Internal")));
        // The bound 0 selects the external calls.
        if (!query.run(sql, {0}))
            return failed(QStringLiteral("The calls could not be read: ") + query.lastError());
        QSqlQuery& rows = query.query();
        while (rows.next())
            calls.push_back({rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString()});
        // A read error part-way through fails the run before anything is written.
        if (rows.lastError().isValid())
            return failed(QStringLiteral("The calls could not be read: ") + rows.lastError().text());
    }

    QElapsedTimer clock;
    clock.start();
    const BillingUnit unit = LookupService::computeCostsBillingUnit(billing);
    // A call whose duration is exactly this text counts as unanswered; it is skipped and gets no
    // row in tblcostcount.
    const QString unanswered = QStringLiteral("00:00:00");
    std::vector<CostRow> costs;
    costs.reserve(calls.size());
    for (const Call& call : calls) {
        if (call.duration == unanswered)
            continue;
        costs.push_back({call.id, LookupService::FormatPence(tariffs->ComputeCallCost(call.duration, call.destNum, unit))});
    }
    // The timing covers only the cost computation loop, not reading the calls or writing the
    // costs.
    const qint64 inMemory = clock.nsecsElapsed();
    calls.clear();

    if (!replaceCosts(connectionName, *dialect, costs, progress, &error))
        return failed(error);
    ComputeCostsResult result;
    result.ok = true;
    // The count is of answered calls written, not of calls read.
    result.rows = int(costs.size());
    result.inMemoryNanoseconds = inMemory;
    return result;
}

ComputeCostsResult computeCosts(const DatabaseSettings& settings, const QString& billing,
                                const ComputeCostsProgress& progress)
{
    // The connection name includes the current thread's id, so runs on different threads use
    // different connection names.
    const QString name = QStringLiteral("ComputeCosts-%1").arg(quintptr(QThread::currentThreadId()));
    QString error;
    ComputeCostsResult result;
    if (Database::openConnection(settings, name, &error))
        result = computeCostsOn(name, billing, progress);
    else
        result = failed(error);
    // The connection is closed whether or not it opened.
    Database::closeConnection(name);
    return result;
}
