#include "reports/reports/StoredCostWindow.h"

#include "shared/Database.h"
#include "shared/PreparedStatement.h"

#include <QSqlQuery>

#include <limits>

namespace Reports {

namespace {

// The call a run asks about, by its ID as the call row gives it.
std::optional<qint64> callId(QStringView text)
{
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    return ok && id >= 0 ? std::optional<qint64>(id) : std::nullopt;
}

// The call a DataID names: only a call ID's own decimal digits do, without
// leading zeros, blanks or signs.
std::optional<qint64> namedCall(QStringView dataId)
{
    if (dataId.isEmpty() || dataId.size() > 18 || (dataId.size() > 1 && dataId.front() == u'0'))
        return std::nullopt;
    qint64 id = 0;
    for (const QChar c : dataId) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        id = id * 10 + (c.unicode() - u'0');
    }
    return id;
}

// Whether a call with a longer ID could begin with the digits of a window
// from from on: such an ID is at least ten times from.
bool longerIdsBetween(qint64 from, std::optional<qint64> highestCall)
{
    return highestCall && from <= std::numeric_limits<qint64>::max() / 10 && *highestCall >= from * 10;
}

QString quoted(qint64 id)
{
    return QLatin1Char('\'') + QString::number(id) + QLatin1Char('\'');
}

} // namespace

StoredCostWindow::StoredCostWindow(const QString& connectionName)
    : m_connection(connectionName) { }

StoredCostWindow::~StoredCostWindow() = default;

std::optional<QString> StoredCostWindow::cost(QStringView dataId)
{
    const std::optional<qint64> id = callId(dataId);
    if (!id || failed())
        return std::nullopt;
    if ((m_from < 0 || *id < m_from || *id > m_last) && !load(*id))
        return std::nullopt;
    return m_costs[size_t(*id - m_from)];
}

qint64 StoredCostWindow::lastOfItsDigits(qint64 from)
{
    qint64 nextLength = 10; // the first ID with one digit more than from
    while (nextLength <= from && nextLength <= std::numeric_limits<qint64>::max() / 10)
        nextLength *= 10;
    return nextLength > from ? nextLength - 1 : std::numeric_limits<qint64>::max();
}

qint64 StoredCostWindow::windowEnd(qint64 from)
{
    const qint64 end = from <= std::numeric_limits<qint64>::max() - Span ? from + Span - 1 : std::numeric_limits<qint64>::max();
    return std::min(end, lastOfItsDigits(from));
}

PagedSelect StoredCostWindow::windowSelect(const SqlDialect& dialect, qint64 from, qint64 last,
                                           std::optional<qint64> highestCall)
{
    const QString dataId = dialect.name(QStringLiteral("DataID"));
    QString where;
    if (!longerIdsBetween(from, highestCall)) {
        where = QStringLiteral("%1 >= %2 AND %1 <= %3").arg(dataId, quoted(from), quoted(last));
    } else {
        QStringList ids;
        ids.reserve(qsizetype(last - from + 1));
        for (qint64 id = from; id <= last; ++id)
            ids.append(quoted(id));
        where = dataId + QStringLiteral(" IN (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // In DataID order, and a call's costs in ID order: the first one read
    // is the one written first.
    return {{dataId, dialect.name(QStringLiteral("Cost"))}, QStringLiteral("tblcostcount"), where, {}, {dataId, dialect.name(QStringLiteral("ID"))}};
}

bool StoredCostWindow::load(qint64 from)
{
    const SqlDialect dialect = Database::dialect(m_connection).value_or(SqlDialect(SqlDialect::Server::MySql));
    if (!m_highestCall) {
        PreparedStatement highest(m_connection);
        if (!highest.run(QStringLiteral("SELECT MAX(%1) FROM tblphonedata").arg(dialect.name(QStringLiteral("ID"))))
            || !highest.nextRow()) {
            m_error = QStringLiteral("The stored costs (tblcostcount) could not be read: %1").arg(highest.lastError());
            return false;
        }
        const QVariant value = highest.query().value(0);
        m_highestCall.emplace(value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong()));
    }
    m_from = from;
    m_last = windowEnd(from);
    m_costs.assign(size_t(m_last - m_from + 1), std::nullopt);
    return longerIdsBetween(from, *m_highestCall) ? readList(dialect) : readRange(dialect);
}

bool StoredCostWindow::readRange(const SqlDialect& dialect)
{
    // The range read so far goes on where this window follows its last one
    // closely; otherwise it starts again here, rather than read the costs
    // of the calls between.
    const bool goesOn = m_rangeOpen && m_from >= m_rangeNext && m_last <= m_rangeLast
        && m_from - m_rangeNext <= qint64(Span);
    if (!goesOn) {
        ++m_reads;
        if (!m_range) {
            m_range = std::make_unique<RowReader>(m_connection);
            m_range->setReadAhead(true);
            // A page of about a window's costs: a read started again after
            // a gap reads little more than the window it was started for.
            m_range->setMostRowsPerPage(int(Span) + 1);
        }
        m_rangeLast = lastOfItsDigits(m_from);
        m_rangeDigits = QString::number(m_from).size();
        m_rowWaiting = m_rangeEnded = false;
        m_rangeOpen = m_range->open(windowSelect(dialect, m_from, m_rangeLast, *m_highestCall));
        if (!m_rangeOpen)
            return failRead(*m_range);
    }
    m_rangeNext = m_last < std::numeric_limits<qint64>::max() ? m_last + 1 : m_last;
    while (!m_rangeEnded) {
        if (!m_rowWaiting && !m_range->next()) {
            // The costs of the range's later windows are none.
            m_rangeEnded = true;
            if (m_range->failed()) {
                m_rangeOpen = false;
                return failRead(*m_range);
            }
            break;
        }
        // Shorter IDs' texts fall in the range too.
        const QStringView dataId = m_range->text(0);
        const std::optional<qint64> id = dataId.size() == m_rangeDigits ? namedCall(dataId) : std::nullopt;
        if (id && *id > m_last) {
            m_rowWaiting = true; // a later window's
            return true;
        }
        m_rowWaiting = false;
        hold(id, *m_range);
    }
    return true;
}

bool StoredCostWindow::readList(const SqlDialect& dialect)
{
    ++m_reads;
    if (!m_list) {
        m_list = std::make_unique<RowReader>(m_connection);
        // A window's costs, mostly one per call, and one row more: a window of
        // one cost a call then ends on its first page, without a second
        // statement to find nothing after it.
        m_list->setMostRowsPerPage(int(Span) + 1);
    }
    if (m_list->open(windowSelect(dialect, m_from, m_last, *m_highestCall))) {
        while (m_list->next()) {
            hold(namedCall(m_list->text(0)), *m_list);
        }
    }
    return !m_list->failed() || failRead(*m_list);
}

void StoredCostWindow::hold(std::optional<qint64> id, const RowReader& rows)
{
    if (!id || *id < m_from || *id > m_last)
        return;
    std::optional<QString>& slot = m_costs[size_t(*id - m_from)];
    if (!slot)
        slot = rows.string(1);
}

bool StoredCostWindow::failRead(const RowReader& rows)
{
    m_error = QStringLiteral("The stored costs (tblcostcount) could not be read: %1").arg(rows.lastError());
    return false;
}

} // namespace Reports
