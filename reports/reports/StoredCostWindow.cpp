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

QString quoted(qint64 id)
{
    return QLatin1Char('\'') + QString::number(id) + QLatin1Char('\'');
}

} // namespace

StoredCostWindow::StoredCostWindow(const QString& connectionName)
    : m_connection(connectionName), m_rows(std::make_unique<RowReader>(connectionName))
{
    // A window's costs, mostly one per call, and one row more: a window of
    // one cost a call then ends on its first page, without a second
    // statement to find nothing after it.
    m_rows->setMostRowsPerPage(int(Span) + 1);
}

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

qint64 StoredCostWindow::windowEnd(qint64 from)
{
    qint64 nextLength = 10;   // the first ID with one digit more than from
    while (nextLength <= from && nextLength <= std::numeric_limits<qint64>::max() / 10)
        nextLength *= 10;
    const qint64 end = from <= std::numeric_limits<qint64>::max() - Span ? from + Span : std::numeric_limits<qint64>::max();
    return (nextLength > from ? std::min(end, nextLength) : end) - 1;
}

PagedSelect StoredCostWindow::windowSelect(const SqlDialect& dialect, qint64 from, qint64 last,
                                           std::optional<qint64> highestCall)
{
    const QString dataId = dialect.name(QStringLiteral("DataID"));
    const qint64 digits = QString::number(from).size();
    // A longer ID that begins with the window's digits is at least ten times its first.
    const bool longerIdsBetween = highestCall && from <= std::numeric_limits<qint64>::max() / 10
        && *highestCall >= from * 10;
    QString where;
    if (!longerIdsBetween) {
        where = QStringLiteral("%1 >= %2 AND %1 <= %3 AND %4 = %5")
                    .arg(dataId, quoted(from), quoted(last), dialect.charLength(dataId))
                    .arg(digits);
    } else {
        QStringList ids;
        ids.reserve(qsizetype(last - from + 1));
        for (qint64 id = from; id <= last; ++id)
            ids.append(quoted(id));
        where = dataId + QStringLiteral(" IN (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // In DataID order, and a call's costs in ID order: the first one read
    // is the one written first.
    return {{dataId, dialect.name(QStringLiteral("Cost"))}, QStringLiteral("tblcostcount"), where, {},
            {dataId, dialect.name(QStringLiteral("ID"))}};
}

bool StoredCostWindow::load(qint64 from)
{
    ++m_reads;
    const SqlDialect dialect = Database::dialect(m_connection).value_or(SqlDialect(SqlDialect::Server::MySql));
    if (!m_highestCall) {
        PreparedStatement highest(m_connection);
        if (!highest.run(QStringLiteral("SELECT MAX(%1) FROM tblphonedata").arg(dialect.name(QStringLiteral("ID"))))
            || !highest.query().next()) {
            m_error = QStringLiteral("The stored costs (tblcostcount) could not be read: %1").arg(highest.lastError());
            return false;
        }
        const QVariant value = highest.query().value(0);
        m_highestCall.emplace(value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong()));
    }
    m_from = from;
    m_last = windowEnd(from);
    m_costs.assign(size_t(m_last - m_from + 1), std::nullopt);
    if (m_rows->open(windowSelect(dialect, m_from, m_last, *m_highestCall))) {
        while (m_rows->next()) {
            const std::optional<qint64> id = namedCall(m_rows->text(0));
            if (!id || *id < m_from || *id > m_last)
                continue;
            std::optional<QString>& slot = m_costs[size_t(*id - m_from)];
            if (!slot)
                slot = m_rows->string(1);
        }
    }
    if (m_rows->failed()) {
        m_error = QStringLiteral("The stored costs (tblcostcount) could not be read: %1").arg(m_rows->lastError());
        return false;
    }
    return true;
}

} // namespace Reports
