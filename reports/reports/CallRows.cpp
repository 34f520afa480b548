#include "reports/reports/CallRows.h"

#include "shared/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace Reports {

namespace {

// The fields a report reads, in the order of CallFields.
const QStringList CallFieldColumns = {"ID",      "Date",    "Time",     "Duration", "Extension",
                                      "NumRings", "OrigNum", "DestNum", "Internal", "Forward",
                                      "Trunk",    "Account", "Site",    "Speedcall"};

// Puts a value into a field, reusing the field's memory when no one else
// holds its text.
void assign(std::optional<QString>& field, const RowReader& row, int column)
{
    if (row.isNull(column)) {
        field.reset();
        return;
    }
    const QStringView text = row.text(column);
    if (!field) {
        field.emplace(text.toString());
        return;
    }
    field->resize(text.size());
    std::copy(text.begin(), text.end(), field->data());
}

} // namespace

CallRows::CallRows(const QString& connectionName) : m_connection(connectionName) {}

bool CallRows::open(const CallStatement& statement)
{
    if (statement.plain)
        return openPaged(statement.condition, statement.binds);
    if (!statement.orderBy.isEmpty())
        return openOrdered(statement.condition, statement.orderBy, statement.binds);
    return openStatement(statement.sql, statement.binds);
}

bool CallRows::openPaged(const QString& condition, const QVariantList& binds)
{
    return openOrdered(condition, QString(), binds);
}

bool CallRows::openOrdered(const QString& condition, const QString& orderBy, const QVariantList& binds)
{
    const SqlDialect dialect = Database::dialect(m_connection).value_or(SqlDialect(SqlDialect::Server::MySql));
    QStringList columns;
    for (const QString& column : CallFieldColumns)
        columns.append(dialect.name(column));
    m_pages = std::make_unique<RowReader>(m_connection);
    // A page of a thousand calls: a long read pays much the same for each
    // row, and no read pays for touching a large page's fresh memory.
    m_pages->setMostRowsPerPage(PageRows);
    // A run reads its calls to the end or drops the reader, and closes its
    // connection only after that.
    m_pages->setReadAhead(true);
    if (m_pages->open(
            {columns, QStringLiteral("tblphonedata"), condition, binds, {dialect.name(QStringLiteral("ID"))}, orderBy}))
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

void CallRows::close()
{
    m_pages.reset();
    m_statement.reset();
}

std::optional<CallFields> CallRows::next()
{
    if (m_pages) {
        if (!m_pages->next()) {
            m_error = m_pages->lastError();
            return std::nullopt;
        }
        CallFields& c = m_call;
        std::optional<QString>* const fields[] = {&c.ID,       &c.Date,    &c.Time,    &c.Duration, &c.Extension,
                                                  &c.NumRings, &c.OrigNum, &c.DestNum, &c.Internal, &c.Forward,
                                                  &c.Trunk,    &c.Account, &c.Site,    &c.Speedcall};
        for (int column = 0; column < int(std::size(fields)); ++column)
            assign(*fields[column], *m_pages, column);
        return m_call;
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

} // namespace Reports
