/*
 * Decides for each written table whether its statistics are worth refreshing, and refreshes them.
 * analyseWrittenTables looks up the connection's dialect once. analyse asks the server for the
 * table's estimated rows and whether this login owns it, applies wanted, then runs the dialect's
 * analyse statement. Each failure becomes a Failed result with its reason rather than stopping the
 * other tables.
 */
#include "shared/TableAnalysis.h"

#include "shared/Database.h"
#include "shared/PreparedStatement.h"

#include <QSqlRecord>
#include <QtGlobal>

bool TableAnalysis::wanted(const TableWrite& write, qint64 estimatedRows)
{
    // A negative estimate (never counted) counts as 0, so only MinimumRows applies. With 60 rows
    // written, 500 counted gives 600 >= 500 and the table is analysed, while 1000 counted gives
    // 600 < 1000 and it is not. A rewritten table adds its counted rows, so 40 new rows over 1000
    // old gives 1040.
    const qint64 counted = qMax<qint64>(estimatedRows, 0);
    const qint64 written = write.rows + (write.rewritten ? counted : 0);
    return written >= MinimumRows && written * Share >= counted;
}

namespace {

// Analyses one table when the rule asks for it.
TableAnalysisResult analyse(const QString& connection, const SqlDialect& dialect, const TableWrite& write)
{
    TableAnalysisResult result;
    result.table = write.table;
    if (!write.rewritten && write.rows < TableAnalysis::MinimumRows)
        return result; // too few whatever the table holds: no need to ask the server
    const auto failed = [&result](const QString& why) {
        result.outcome = TableAnalysisResult::Outcome::Failed;
        result.error = QStringLiteral("%1 was not analysed: %2").arg(result.table, why);
        return result;
    };
    PreparedStatement statistics(connection);
    if (!statistics.run(dialect.tableStatistics(), {write.table}))
        return failed(statistics.lastError());
    const bool known = statistics.query().next();
    if (statistics.readFailed())
        return failed(statistics.lastError());
    if (!known)
        return failed(QStringLiteral("the server does not know the table."));
    // A text NULL (a table SQL Server has no partition of) reads as 0.
    const qint64 estimated = qint64(statistics.query().value(0).toDouble());
    // Column 1 is 1 only when this login may analyse the table itself, and it chooses between the
    // plain analyse and the owner's function.
    const bool owns = statistics.query().value(1).toInt() == 1;
    // The statistics rows are released before the analysis runs on the same connection.
    statistics.query().finish();
    if (!TableAnalysis::wanted(write, estimated))
        return result;

    PreparedStatement analysis(connection);
    if (!analysis.run(dialect.analyseTable(write.table, owns)))
        return failed(analysis.lastError());
    // MySQL/MariaDB answers with rows of messages rather than an error.
    while (analysis.query().isSelect() && analysis.query().next()) {
        const QSqlRecord row = analysis.query().record();
        if (row.indexOf(QStringLiteral("Msg_type")) >= 0
            && row.value(QStringLiteral("Msg_type")).toString().compare(QLatin1String("error"), Qt::CaseInsensitive)
                == 0)
            return failed(row.value(QStringLiteral("Msg_text")).toString());
    }
    // Checked after the loop, because next() also returns false when reading a row failed.
    if (analysis.readFailed())
        return failed(analysis.lastError());
    result.outcome = TableAnalysisResult::Outcome::Analysed;
    return result;
}

} // namespace

QList<TableAnalysisResult> analyseWrittenTables(const QString& connection, const QList<TableWrite>& writes)
{
    QList<TableAnalysisResult> results;
    const std::optional<SqlDialect> dialect = Database::dialect(connection);
    for (const TableWrite& write : writes) {
        TableAnalysisResult result;
        // Without a dialect the connection is not open, so every write still gets its own Failed
        // result and warning.
        if (!dialect) {
            result.table = write.table;
            result.outcome = TableAnalysisResult::Outcome::Failed;
            result.error = QStringLiteral("%1 was not analysed: the database connection is not open.").arg(write.table);
        } else {
            result = analyse(connection, *dialect, write);
        }
        if (result.outcome == TableAnalysisResult::Outcome::Failed)
            qWarning("%s", qPrintable(result.error));
        results.append(result);
    }
    return results;
}
