#include "reports/reports/CallRows.h"

#include "shared/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace Reports {

namespace {

// Puts a value into a field, reusing the field's memory when no one else
// holds its text. A value fetched as UTF-8 is widened straight into the
// field: most are plain ASCII, one character a byte.
void assign(std::optional<QString>& field, const RowReader& row, int column)
{
    // One look at the value: its bytes, or NULL as a null view.
    const std::optional<QByteArrayView> bytes = row.utf8(column);
    if (bytes && bytes->isNull()) {
        field.reset();
        return;
    }
    if (!field)
        field.emplace();
    if (bytes) {
        field->resize(bytes->size());
        char16_t* const out = reinterpret_cast<char16_t*>(field->data());
        unsigned char high = 0;
        for (qsizetype i = 0; i < bytes->size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes->at(i));
            high |= b;
            out[i] = char16_t(b);
        }
        if (high >= 0x80)
            *field = QString::fromUtf8(*bytes);
        return;
    }
    const QStringView text = row.text(column);
    field->resize(text.size());
    std::copy(text.begin(), text.end(), field->data());
}

// The columns of tblphonedata in the table's own order, as SELECT * lists
// them; empty when they cannot be read.
QStringList tableColumns(const QString& connection)
{
    PreparedStatement none(connection);
    if (!none.run(QStringLiteral("SELECT * FROM tblphonedata WHERE 1 = 0")) || none.readFailed())
        return {};
    const QSqlRecord record = none.query().record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    return names;
}

} // namespace

CallRows::CallRows(const QString& connectionName, CallFieldTable fields)
    : m_connection(connectionName), m_table(fields)
{
}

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
    m_read.clear();
    m_call = CallFields();
    // An ordering by place counts the columns of SELECT * FROM tblphonedata,
    // the statement the definition was written for: the read lists them all,
    // in that order, and takes the fields among them.
    const QStringList table = SqlDialect::ordersByPlace(orderBy) ? tableColumns(m_connection) : QStringList();
    for (const QString& name : table) {
        const auto f = std::find_if(m_table.begin(), m_table.end(), [&name](const CallFieldColumn& f) {
            return name.compare(QLatin1String(f.column), Qt::CaseInsensitive) == 0;
        });
        const bool known = f != m_table.end();
        columns.append(dialect.name(known ? QString::fromLatin1(f->column) : name));
        m_read.append(known ? f->field : nullptr);
    }
    if (table.isEmpty()) {
        for (const CallFieldColumn& f : m_table) {
            if (m_fields.isEmpty() || m_fields.contains(f.field)) {
                columns.append(dialect.name(QLatin1String(f.column)));
                m_read.append(f.field);
            } else {
                m_call.*f.field = QString(); // not selected: the empty text
            }
        }
    }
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
    // A read the connection's answer limit gave up says so, not in the
    // driver's words; one whose columns were not described is no read.
    const bool ran = m_statement->run(sql, binds);
    if (m_statement->readFailed() || !ran) {
        m_error = m_statement->lastError();
        return false;
    }
    m_columns.emplace(m_statement->query().record(), m_table);
    return true;
}

void CallRows::close()
{
    m_pages.reset();
    m_statement.reset();
}

const CallFields* CallRows::next()
{
    if (m_pages) {
        if (!m_pages->next()) {
            m_error = m_pages->lastError();
            return nullptr;
        }
        for (int column = 0; column < int(m_read.size()); ++column) {
            if (const CallField field = m_read.at(column))
                assign(m_call.*field, *m_pages, column);
        }
        return &m_call;
    }
    if (!m_statement)
        return nullptr;
    QSqlQuery& rows = m_statement->query();
    if (!rows.next()) {
        if (m_statement->readFailed())
            m_error = m_statement->lastError();
        rows.finish();
        return nullptr;
    }
    m_columns->read(rows, m_call);
    return &m_call;
}

} // namespace Reports
