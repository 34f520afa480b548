#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

// Rows of one query, held client-side so the record count is known, read by
// field name without regard to case (PostgreSQL folds names to lower case).
// Every value from outside is bound as a parameter ('?' placeholders),
// through PreparedStatement.
//
//   Recordset rs(DbConnection);
//   if (!rs.open("SELECT * FROM tblsite WHERE ID = ?", {id})) report(rs.lastError());
//   while (!rs.eof()) { use(rs.field("SwitchIP")); rs.moveNext(); }
class Recordset {
public:
    explicit Recordset(const QString& connectionName);

    // Runs a query and holds all its rows; the first row is current.
    // A read that fails part-way (its connection given up, a column not
    // described, a fetch failed) fails whole: no rows are held.
    bool open(const QString& sql, const QVariantList& binds = {});
    // The same for a query that must return a row (a count): returning none
    // is a failure.
    bool openRow(const QString& sql, const QVariantList& binds = {});
    // Runs a statement that returns no rows.
    bool execute(const QString& sql, const QVariantList& binds = {});
    void close();

    bool isOpen() const { return m_open; }
    bool eof() const;
    bool bof() const;
    int recordCount() const { return int(m_rows.size()); }
    int rowsAffected() const { return m_rowsAffected; }
    void moveFirst();
    void moveNext();

    QStringList fieldNames() const { return m_names; }
    bool hasField(const QString& name) const { return indexOf(name) >= 0; }
    // A value of the current row as text; NULL, an unknown field or no
    // current row give empty text.
    QString field(const QString& name) const;
    QString field(int index) const;
    bool isNull(const QString& name) const;
    QVariant value(const QString& name) const;

    // A new row for table: setField the values, then update() inserts them
    // and the row becomes the current one.
    void addNew(const QString& table);
    // Changes to the current row of table, found again by keyField's value.
    void edit(const QString& table, const QString& keyField);
    void setField(const QString& name, const QVariant& value);
    bool update();
    void cancelUpdate();

    QString lastError() const { return m_error; }
    // The driver's own number of the last failure; empty when it gave none.
    QString lastErrorCode() const { return m_errorCode; }

private:
    int indexOf(const QString& name) const;
    bool run(const QString& sql, const QVariantList& binds, bool keepRows);

    QString m_connection;
    QStringList m_names;
    QList<QVariantList> m_rows;
    int m_current = 0;
    bool m_open = false;
    int m_rowsAffected = -1;
    QString m_error;
    QString m_errorCode;

    enum class Pending {
        None,
        Add,
        Edit
    };
    Pending m_pending = Pending::None;
    QString m_table;
    QString m_keyField;
    QStringList m_setNames;
    QVariantList m_setValues;
};
