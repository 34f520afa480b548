#include "reports/reports/StoredCostWindow.h"

#include "shared/Database.h"
#include "shared/RowReader.h"

namespace Reports {

namespace {

std::optional<qint64> callId(QStringView text)
{
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    return ok && id >= 0 ? std::optional<qint64>(id) : std::nullopt;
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
    if ((m_from < 0 || *id < m_from || *id >= m_from + Span) && !load(*id))
        return std::nullopt;
    return m_costs[size_t(*id - m_from)];
}

bool StoredCostWindow::load(qint64 from)
{
    ++m_reads;
    m_costs.assign(size_t(Span), std::nullopt);
    m_from = from;
    const SqlDialect dialect = Database::dialect(m_connection).value_or(SqlDialect(SqlDialect::Server::MySql));
    // DataID is a text column: the window's IDs go in as texts (digits made
    // here, no outside input), which its index answers.
    QString ids;
    ids.reserve(int(Span) * 12);
    for (qint64 id = from; id < from + Span; ++id) {
        if (id > from)
            ids += QLatin1Char(',');
        ids += QLatin1Char('\'');
        ids += QString::number(id);
        ids += QLatin1Char('\'');
    }
    // In ID order: the first stored cost of a call is the one written first.
    const PagedSelect select{{dialect.name(QStringLiteral("DataID")), dialect.name(QStringLiteral("Cost"))},
                             QStringLiteral("tblcostcount"),
                             dialect.name(QStringLiteral("DataID")) + QStringLiteral(" IN (") + ids + QLatin1Char(')'),
                             {},
                             {dialect.name(QStringLiteral("ID"))}};
    if (m_rows->open(select)) {
        while (m_rows->next()) {
            const std::optional<qint64> id = callId(m_rows->text(0));
            if (!id || *id < from || *id >= from + Span)
                continue;
            std::optional<QString>& slot = m_costs[size_t(*id - from)];
            if (!slot)
                slot = m_rows->string(1);
        }
    }
    if (m_rows->failed()) {
        m_error = QStringLiteral("The table tblcostcount could not be read: %1").arg(m_rows->lastError());
        return false;
    }
    return true;
}

} // namespace Reports
