/*
 * Runs each query through a short-lived PreparedStatement and copies the whole result into m_names
 * and m_rows, so counting, navigation and field reads work on memory. addNew() or edit(), then
 * setField(), gather a pending change. update() turns that change into an INSERT or a keyed UPDATE
 * and copies it into the held rows. Every run drops any pending change.
 */
#include "shared/Recordset.h"

#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/SqlDialect.h"

#include <QSqlRecord>

Recordset::Recordset(const QString& connectionName)
    : m_connection(connectionName) { }

bool Recordset::run(const QString& sql, const QVariantList& binds, bool keepRows)
{
    m_error.clear();
    m_errorCode.clear();
    m_rowsAffected = -1;
    cancelUpdate();
    PreparedStatement statement(m_connection);
    if (!statement.run(sql, binds)) {
        m_error = statement.lastError();
        m_errorCode = statement.lastErrorCode();
        return false;
    }
    QSqlQuery& query = statement.query();
    m_rowsAffected = query.numRowsAffected();
    // Without keepRows, the held rows and the current position stay as they were, so execute() and
    // update() leave an open result in place.
    if (keepRows) {
        m_names.clear();
        m_rows.clear();
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            m_names.append(record.fieldName(i));
        // A non-select result fetches no rows, yet the set still opens with its record's names.
        while (query.isSelect() && query.next()) {
            QVariantList row;
            row.reserve(m_names.size());
            for (int i = 0; i < m_names.size(); ++i)
                row.append(query.value(i));
            m_rows.append(row);
        }
        // A partial read is discarded whole. m_open stays false because open() closed the set
        // first.
        if (statement.readFailed()) {
            m_error = statement.lastError();
            m_errorCode = statement.lastErrorCode();
            m_names.clear();
            m_rows.clear();
            return false;
        }
        m_current = 0;
        m_open = true;
    }
    return true;
}

bool Recordset::open(const QString& sql, const QVariantList& binds)
{
    close();
    return run(sql, binds, true);
}

bool Recordset::openRow(const QString& sql, const QVariantList& binds)
{
    if (!open(sql, binds))
        return false;
    // Right after open() the first row is current, so eof() here means the result was empty.
    if (!eof())
        return true;
    close();
    m_error = PreparedStatement::noRowText();
    return false;
}

bool Recordset::execute(const QString& sql, const QVariantList& binds)
{
    return run(sql, binds, false);
}

void Recordset::close()
{
    m_open = false;
    m_names.clear();
    m_rows.clear();
    m_current = 0;
    cancelUpdate();
}

bool Recordset::eof() const
{
    return m_current >= m_rows.size();
}
bool Recordset::bof() const
{
    return m_rows.isEmpty() || m_current < 0;
}
void Recordset::moveFirst()
{
    m_current = 0;
}

void Recordset::moveNext()
{
    if (m_current < m_rows.size())
        ++m_current;
}

int Recordset::indexOf(const QString& name) const
{
    for (int i = 0; i < m_names.size(); ++i) {
        // The match ignores case, and the first match wins when two columns differ only in case.
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Recordset::value(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0 || m_current < 0 || m_current >= m_rows.size())
        return {};
    return m_rows.at(m_current).at(i);
}

QString Recordset::field(const QString& name) const
{
    const QVariant v = value(name);
    return v.isNull() ? QString() : v.toString();
}

QString Recordset::field(int index) const
{
    return index >= 0 && index < m_names.size() ? field(m_names.at(index)) : QString();
}

bool Recordset::isNull(const QString& name) const
{
    return value(name).isNull();
}

void Recordset::addNew(const QString& table)
{
    cancelUpdate();
    m_pending = Pending::Add;
    m_table = table;
}

void Recordset::edit(const QString& table, const QString& keyField)
{
    cancelUpdate();
    m_pending = Pending::Edit;
    m_table = table;
    m_keyField = keyField;
}

void Recordset::setField(const QString& name, const QVariant& value)
{
    // Only an exact repeat of a name replaces the earlier value, which keeps its original
    // position.
    const qsizetype i = m_setNames.indexOf(name, 0);
    if (i >= 0) {
        m_setValues[i] = value;
        return;
    }
    m_setNames.append(name);
    m_setValues.append(value);
}

void Recordset::cancelUpdate()
{
    m_pending = Pending::None;
    m_table.clear();
    m_keyField.clear();
    m_setNames.clear();
    m_setValues.clear();
}

bool Recordset::update()
{
    if (m_pending == Pending::None || m_setNames.isEmpty()) {
        m_error = QStringLiteral("There is no change to save.");
        return false;
    }
    const std::optional<SqlDialect> dialect = Database::dialect(m_connection);
    if (!dialect) {
        m_error = QStringLiteral("The database connection is not open.");
        return false;
    }
    QStringList names;
    for (const QString& name : std::as_const(m_setNames))
        names.append(dialect->name(name));

    QString sql;
    QVariantList binds = m_setValues;
    if (m_pending == Pending::Add) {
        // Example: addNew("t") with fields A and B gives INSERT INTO t (A, B) VALUES (?, ?), each
        // name as dialect->name() renders it.
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(dialect->name(m_table), names.join(QLatin1String(", ")),
                       QStringList(names.size(), QStringLiteral("?")).join(QLatin1String(", ")));
    } else {
        // An edit needs a current row that holds the key field, since the key's held value finds
        // the row on the server.
        if (eof() || bof() || !hasField(m_keyField)) {
            m_error = QStringLiteral("There is no current row to change.");
            return false;
        }
        // Example: fields A and B with key ID give UPDATE t SET A = ?, B = ? WHERE ID = ?, with
        // the key's value bound last.
        sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                  .arg(dialect->name(m_table), names.join(QLatin1String(" = ?, ")),
                       dialect->name(m_keyField));
        binds.append(value(m_keyField));
    }

    // These are copied because run() calls cancelUpdate(), which clears them before the held rows
    // are updated below.
    const Pending pending = m_pending;
    const QStringList setNames = m_setNames;
    const QVariantList setValues = m_setValues;
    if (!run(sql, binds, false))
        return false;

    // Keep the held rows in step with what was written.
    if (pending == Pending::Add) {
        if (m_names.isEmpty())
            m_names = setNames;
        // Columns that were not set stay null in the held row, whatever the server stored for
        // them.
        m_rows.append(QVariantList(m_names.size()));
        m_current = int(m_rows.size()) - 1;
    }
    // Fields that are not among the held columns are written to the server but not held.
    for (int i = 0; i < setNames.size(); ++i) {
        const int column = indexOf(setNames.at(i));
        if (column >= 0)
            m_rows[m_current][column] = setValues.at(i);
    }
    return true;
}
