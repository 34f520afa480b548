/*
 * Fetches sample raw lines of a site from tblrawdata, one at a time by ID. next and previous both
 * go through step, which pages through rows after or before an ID and skips lines that are empty
 * once cut as a layout cuts them. A failure sets m_error and returns an empty outer optional; no
 * line at all is an empty inner optional.
 */
#include "reports/sites/SampleLines.h"

#include "shared/Database.h"
#include "shared/RawLine.h"
#include "shared/Recordset.h"
#include "shared/SiteTable.h"

namespace Reports {

namespace {
// Rows read per query while looking past empty ones.
constexpr int PageRows = 100;
} // namespace

SampleLines::SampleLines(const QString& connectionName)
    : m_connection(connectionName) { }

std::optional<QStringList> SampleLines::sites()
{
    Recordset rs(m_connection);
    if (!rs.open(QStringLiteral("SELECT ID FROM tblsite ORDER BY ID"))) {
        m_error = rs.lastError();
        return std::nullopt;
    }
    // Site 1's number always comes first, even when tblsite has no ID 1; a row with the same
    // number is not added twice.
    const QString listener = SiteTable::siteNumber(1);
    QStringList sites{listener};
    for (; !rs.eof(); rs.moveNext()) {
        const QString site = SiteTable::siteNumber(rs.field(0).toInt());
        if (!sites.contains(site))
            sites.append(site);
    }
    return sites;
}

std::optional<std::optional<SampleLines::Line>> SampleLines::next(const QString& site, qint64 afterId)
{
    return step(site, afterId, true);
}

std::optional<std::optional<SampleLines::Line>> SampleLines::previous(const QString& site, qint64 beforeId)
{
    return step(site, beforeId, false);
}

std::optional<std::optional<SampleLines::Line>> SampleLines::step(const QString& site, qint64 from, bool forward)
{
    const std::optional<SqlDialect> dialect = Database::dialect(m_connection);
    if (!dialect) {
        m_error = QStringLiteral("The database connection is not open.");
        return std::nullopt;
    }
    const QString rest = forward
        ? QStringLiteral("ID, Data FROM tblrawdata WHERE SiteID = ? AND ID > ? ORDER BY ID")
        : QStringLiteral("ID, Data FROM tblrawdata WHERE SiteID = ? AND ID < ? ORDER BY ID DESC");
    const QString sql = dialect->selectFirst(PageRows, rest);
    // Nothing comes before the start.
    if (!forward && from <= 0)
        return std::optional<Line>();
    // id moves to the last row read, so the next page starts past every row already skipped.
    // Example: if rows 1..100 are all empty, the second query asks for ID > 100.
    qint64 id = from;
    for (;;) {
        Recordset rs(m_connection);
        if (!rs.open(sql, {site, id})) {
            m_error = rs.lastError();
            return std::nullopt;
        }
        for (; !rs.eof(); rs.moveNext()) {
            id = rs.field(0).toLongLong();
            const QString text = RawLine::asLayoutCutsIt(rs.field(1));
            if (!text.isEmpty())
                return std::optional<Line>(Line{id, text});
        }
        // A short page means no rows are left in that direction; a full page of empty lines
        // fetches another.
        if (rs.recordCount() < PageRows)
            return std::optional<Line>();
    }
}

} // namespace Reports
