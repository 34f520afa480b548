#include "reports/reports/CallRows.h"

#include "shared/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The fields a report reads, in the order of CallFields.
const QStringList CallFieldColumns = {"ID",      "Date",    "Time",     "Duration", "Extension",
                                      "NumRings", "OrigNum", "DestNum", "Internal", "Forward",
                                      "Trunk",    "Account", "Site",    "Speedcall"};

} // namespace

CallRows::CallRows(const QString& connectionName) : m_connection(connectionName) {}

bool CallRows::openPaged(const QString& condition, const QVariantList& binds)
{
    const SqlDialect dialect = Database::dialect(m_connection).value_or(SqlDialect(SqlDialect::Server::MySql));
    QStringList columns;
    for (const QString& column : CallFieldColumns)
        columns.append(dialect.name(column));
    m_pages = std::make_unique<RowReader>(m_connection);
    if (m_pages->open({columns, QStringLiteral("tblphonedata"), condition, binds, {dialect.name(QStringLiteral("ID"))}}))
        return true;
    m_error = m_pages->lastError();
    return false;
}

bool CallRows::openStatement(const QString& sql, const QVariantList& binds)
{
    m_statement = std::make_unique<PreparedStatement>(m_connection);
    if (!m_statement->run(sql, binds)) {
        m_error = m_statement->lastError();
        return false;
    }
    m_columns.emplace(m_statement->query().record());
    return true;
}

std::optional<CallFields> CallRows::next()
{
    if (m_pages) {
        if (!m_pages->next()) {
            m_error = m_pages->lastError();
            return std::nullopt;
        }
        const auto field = [this](int column) -> std::optional<QString> {
            if (m_pages->isNull(column))
                return std::nullopt;
            return m_pages->string(column);
        };
        return CallFields{field(0), field(1), field(2),  field(3),  field(4),  field(5),  field(6),
                          field(7), field(8), field(9), field(10), field(11), field(12), field(13)};
    }
    if (!m_statement)
        return std::nullopt;
    QSqlQuery& rows = m_statement->query();
    if (!rows.next()) {
        if (rows.lastError().isValid())
            m_error = rows.lastError().text().simplified();
        rows.finish();
        return std::nullopt;
    }
    return m_columns->read(rows);
}
