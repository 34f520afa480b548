/*
 * Reads and writes the tblphonemapping rows that hold field layouts, through Recordset on the
 * connection given at construction. Column names pass through Database::columnName. Each row holds
 * the mapping name, a start and a finish column for each field of layoutFields(), and then the
 * date and the user. writtenColumns and values build these in the same order, which is what lets
 * insert and update bind values by position. A query that fails returns nullopt and a write that
 * fails returns false, and either one keeps the reason in m_error.
 */
#include "reports/sites/FieldLayoutTable.h"

#include "shared/CallFieldNames.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SiteTable.h"

namespace Reports {

namespace {
const QString MappingName = QStringLiteral("Mapping_Name");
} // namespace

FieldLayoutTable::FieldLayoutTable(const QString& connectionName)
    : m_connection(connectionName) { }

QString FieldLayoutTable::column(const QString& name) const
{
    return Database::columnName(m_connection, name);
}

QStringList FieldLayoutTable::writtenColumns() const
{
    // The order of these columns must match the order values() builds, since binding is by
    // position.
    QStringList columns{column(MappingName)};
    for (const QString& field : layoutFields())
        columns << column(layoutStartColumn(field)) << column(layoutFinishColumn(field));
    columns << column(QStringLiteral("Date")) << column(QStringLiteral("User"));
    return columns;
}

QVariantList FieldLayoutTable::values(const FieldLayout& layout, const QString& date, const QString& user)
{
    // The list holds 1 + 2 values per field + 2, in the order of writtenColumns.
    QVariantList values{layout.name};
    for (const FieldLayout::Positions& positions : layout.fields)
        values << positions.start << positions.finish;
    values << date << user;
    return values;
}

std::optional<QStringList> FieldLayoutTable::names()
{
    Recordset rs(m_connection);
    // In the order the table gives them, as they were stored.
    if (!rs.open(QStringLiteral("SELECT %1 FROM tblphonemapping").arg(column(MappingName)))) {
        m_error = rs.lastError();
        return std::nullopt;
    }
    QStringList names;
    for (; !rs.eof(); rs.moveNext())
        names.append(rs.field(0));
    return names;
}

std::optional<std::optional<FieldLayout>> FieldLayoutTable::read(const QString& name)
{
    Recordset rs(m_connection);
    if (!rs.open(QStringLiteral("SELECT * FROM tblphonemapping WHERE %1 = ?").arg(column(MappingName)), {name})) {
        m_error = rs.lastError();
        return std::nullopt;
    }
    // A query that works but finds no row gives an empty inner optional, which is different from a
    // failure.
    if (rs.eof())
        return std::optional<FieldLayout>();
    FieldLayout layout;
    layout.name = rs.field(MappingName);
    for (int i = 0; i < FieldLayout::FieldCount; ++i) {
        // Each box is read from the column named for the field at the same index of
        // layoutFields().
        layout.fields[i].start = rs.field(layoutStartColumn(layoutFields().at(i)));
        layout.fields[i].finish = rs.field(layoutFinishColumn(layoutFields().at(i)));
    }
    return std::optional<FieldLayout>(layout);
}

std::optional<bool> FieldLayoutTable::exists(const QString& name)
{
    Recordset rs(m_connection);
    if (!rs.open(QStringLiteral("SELECT COUNT(*) FROM tblphonemapping WHERE %1 = ?").arg(column(MappingName)), {name})) {
        m_error = rs.lastError();
        return std::nullopt;
    }
    // Any count above zero is true, including duplicate rows of one name.
    return rs.field(0).toInt() > 0;
}

bool FieldLayoutTable::insert(const FieldLayout& layout, const QString& date, const QString& user)
{
    const QStringList columns = writtenColumns();
    // One "?" is added per column, so the placeholders always equal the column count.
    const QString sql = QStringLiteral("INSERT INTO tblphonemapping (%1) VALUES (%2)")
                            .arg(columns.join(QLatin1String(", ")),
                                 QStringList(columns.size(), QStringLiteral("?")).join(QLatin1String(", ")));
    Recordset rs(m_connection);
    if (rs.execute(sql, values(layout, date, user)))
        return true;
    m_error = rs.lastError();
    return false;
}

bool FieldLayoutTable::update(const QString& storedName, const FieldLayout& layout, const QString& date,
                              const QString& user)
{
    QStringList assignments;
    for (const QString& c : writtenColumns())
        assignments.append(c + QLatin1String(" = ?"));
    const QString sql = QStringLiteral("UPDATE tblphonemapping SET %1 WHERE %2 = ?")
                            .arg(assignments.join(QLatin1String(", ")), column(MappingName));
    Recordset rs(m_connection);
    // The stored name is appended last, so it binds the WHERE placeholder after all the SET
    // values.
    if (rs.execute(sql, values(layout, date, user) << storedName))
        return true;
    m_error = rs.lastError();
    return false;
}

bool FieldLayoutTable::remove(const QString& name)
{
    Recordset rs(m_connection);
    if (rs.execute(QStringLiteral("DELETE FROM tblphonemapping WHERE %1 = ?").arg(column(MappingName)), {name}))
        return true;
    m_error = rs.lastError();
    return false;
}

std::optional<QStringList> FieldLayoutTable::sitesNaming(const QString& name)
{
    Recordset rs(m_connection);
    // The sites whose SwitchMapping column holds the name, ordered by ID.
    if (!rs.open(QStringLiteral("SELECT %1, %2 FROM tblsite WHERE %3 = ? ORDER BY %1")
                     .arg(column(QStringLiteral("ID")), column(QStringLiteral("Name")),
                          column(QStringLiteral("SwitchMapping"))),
                 {name})) {
        m_error = rs.lastError();
        return std::nullopt;
    }
    QStringList sites;
    for (; !rs.eof(); rs.moveNext())
        sites.append((SiteTable::siteNumber(rs.field(0).toInt()) + QLatin1Char(' ') + rs.field(1)).trimmed());
    return sites;
}

} // namespace Reports
