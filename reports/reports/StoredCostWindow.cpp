#include "reports/reports/StoredCostWindow.h"

#include "shared/Database.h"
#include "shared/PreparedStatement.h"

#include <QSqlQuery>

namespace {

std::optional<qint64> callId(QStringView text)
{
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    return ok && id >= 0 ? std::optional<qint64>(id) : std::nullopt;
}

} // namespace

StoredCostWindow::StoredCostWindow(const QString& connectionName) : m_connection(connectionName) {}

std::optional<QString> StoredCostWindow::cost(QStringView dataId)
{
    const std::optional<qint64> id = callId(dataId);
    if (!id || failed())
        return std::nullopt;
    if ((m_from < 0 || *id < m_from || *id >= m_from + Span) && !load(*id))
        return std::nullopt;
    const auto it = m_costs.constFind(*id);
    return it == m_costs.cend() ? std::nullopt : std::optional<QString>(it.value());
}

bool StoredCostWindow::load(qint64 from)
{
    ++m_reads;
    m_costs.clear();
    m_from = from;
    const SqlDialect dialect = Database::dialect(m_connection).value_or(SqlDialect(SqlDialect::Server::MySql));
    // DataID is a text column: the window's IDs go in as texts (digits made
    // here, no outside input), which its index answers.
    QString ids;
    ids.reserve(int(Span) * 10);
    for (qint64 id = from; id < from + Span; ++id) {
        if (id > from)
            ids += QLatin1Char(',');
        ids += QLatin1Char('\'') + QString::number(id) + QLatin1Char('\'');
    }
    const QString sql = QStringLiteral("SELECT %1, %2 FROM tblcostcount WHERE %1 IN (%3) ORDER BY %4")
                            .arg(dialect.name(QStringLiteral("DataID")), dialect.name(QStringLiteral("Cost")), ids,
                                 dialect.name(QStringLiteral("ID")));
    PreparedStatement query(m_connection);
    if (!query.run(sql)) {
        m_error = QStringLiteral("The table tblcostcount could not be read: %1").arg(query.lastError());
        return false;
    }
    QSqlQuery& rows = query.query();
    while (rows.next()) {
        const std::optional<qint64> id = callId(rows.value(0).toString());
        if (id && !m_costs.contains(*id))   // the first stored cost of a call is the one written first
            m_costs.insert(*id, rows.value(1).toString());
    }
    rows.finish();
    return true;
}
