/*
 * Reads the monitor sidebar's figures with one Recordset reused for five queries: a raw-row count,
 * the highest Duration and NumRings, the answered and unanswered counts, and per-extension call
 * counts reduced to the busiest extension. Each failed query appends its error and leaves its
 * figure empty, while the others still run. refreshCallStatistics wraps this in a connection of
 * its own that is closed on every path.
 */
#include "monitor/CallStatistics.h"

#include "shared/Database.h"
#include "shared/Recordset.h"

namespace Monitor {

namespace {

const QString Connection = QStringLiteral("MonitorStatistics");

std::optional<qint64> count(Recordset& rs, const QString& sql, const QVariantList& binds, QStringList* errors)
{
    if (!rs.open(sql, binds)) {
        errors->append(rs.lastError());
        return std::nullopt;
    }
    // A query that returns no row gives 0 rather than an empty figure; only a failed open leaves
    // the figure empty.
    return rs.eof() ? std::optional<qint64>(0) : std::optional<qint64>(rs.field(0).toLongLong());
}

} // namespace

QString extensionCountsSql(const SqlDialect& dialect)
{
    return QStringLiteral("SELECT %1 AS Ext, COUNT(*) AS Calls FROM tblphonedata GROUP BY %1 ORDER BY Ext")
        .arg(dialect.binaryText(QStringLiteral("Extension")));
}

QString mostActiveExtension(const QList<ExtensionCount>& counts)
{
    qint64 best = 0;
    QString bestExtension;
    // Example: counts T01 9, 201 4, 202 4 give 201. The trunk is skipped, and only a strictly
    // higher count replaces best, so the tie keeps 201.
    for (const ExtensionCount& row : counts) {
        if (row.first.startsWith(QLatin1Char('T')))
            continue;
        if (row.second > best) {
            best = row.second;
            bestExtension = row.first;
        }
    }
    return bestExtension;
}

CallStatistics readCallStatistics(const QString& connectionName, const SqlDialect& dialect)
{
    CallStatistics stats;
    Recordset rs(connectionName);
    stats.notYetProcessed = count(rs, QStringLiteral("SELECT COUNT(*) FROM tblrawdata"), {}, &stats.errors);

    if (rs.open(QStringLiteral("SELECT MAX(Duration) AS LongestCall, MAX(NumRings) AS LongestRings "
                               "FROM tblphonedata"))) {
        // Both MAX values are NULL on an empty table, which leaves the two figures empty.
        if (!rs.eof() && !rs.isNull(QStringLiteral("LongestCall")))
            stats.longestCall = rs.field(QStringLiteral("LongestCall"));
        if (!rs.eof() && !rs.isNull(QStringLiteral("LongestRings")))
            stats.longestRings = rs.field(QStringLiteral("LongestRings"));
    } else {
        stats.errors.append(rs.lastError());
    }

    stats.unanswered = count(rs, QStringLiteral("SELECT COUNT(*) FROM tblphonedata WHERE Duration = ?"),
                             {QStringLiteral("00:00:00")}, &stats.errors);
    stats.answered = count(rs, QStringLiteral("SELECT COUNT(*) FROM tblphonedata WHERE Duration BETWEEN ? AND ?"),
                           {QStringLiteral("00:00:01"), QStringLiteral("99:99:99")}, &stats.errors);

    if (rs.open(extensionCountsSql(dialect))) {
        QList<ExtensionCount> counts;
        for (; !rs.eof(); rs.moveNext()) {
            // No call matches a missing extension.
            if (!rs.isNull(QStringLiteral("Ext")))
                counts.append({rs.field(QStringLiteral("Ext")), rs.field(QStringLiteral("Calls")).toLongLong()});
        }
        stats.mostActiveExtension = mostActiveExtension(counts);
    } else {
        stats.errors.append(rs.lastError());
    }
    return stats;
}

CallStatistics refreshCallStatistics(const DatabaseSettings& settings)
{
    CallStatistics stats;
    const std::optional<SqlDialect> dialect = settings.dialect();
    QString error;
    // An unknown database type is reported in place of an open error, and no open is tried.
    if (!dialect || !Database::openConnection(settings, Connection, &error)) {
        stats.errors.append(QStringLiteral("No connection to the database: ")
                            + (dialect ? error : QStringLiteral("the database type \"%1\" is unknown").arg(settings.type())));
        Database::closeConnection(Connection);
        return stats;
    }
    stats = readCallStatistics(Connection, *dialect);
    Database::closeConnection(Connection);
    return stats;
}

} // namespace Monitor
