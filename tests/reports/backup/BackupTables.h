#pragma once

#include "reports/backup/BackupWriter.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariantList>
#include <gtest/gtest.h>

namespace Reports {

// The six tables a backup carries, kept aside while a test empties and
// fills them, and put back as they were afterwards (other tests of the run
// find the rows they left).
class KeptBackupTables {
public:
    // Reads every row of the six tables on the shared connection.
    ::testing::AssertionResult keep()
    {
        for (const Backup::Table& table : Backup::tables()) {
            Recordset rs(DbConnection);
            if (!rs.open("SELECT * FROM " + table.name))
                return ::testing::AssertionFailure() << rs.lastError().toStdString();
            Kept& kept = m_kept[table.name];
            kept.columns = rs.fieldNames();
            for (; !rs.eof(); rs.moveNext()) {
                QVariantList row;
                for (const QString& column : kept.columns)
                    row.append(rs.value(column));
                kept.rows.append(row);
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Empties the six tables.
    static ::testing::AssertionResult empty()
    {
        for (const Backup::Table& table : Backup::tables()) {
            Recordset rs(DbConnection);
            if (!rs.execute("DELETE FROM " + table.name))
                return ::testing::AssertionFailure() << rs.lastError().toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    // Empties the six tables and puts the kept rows back, keys included.
    ::testing::AssertionResult putBack()
    {
        if (m_kept.isEmpty())
            return ::testing::AssertionSuccess();
        auto emptied = empty();
        if (!emptied)
            return emptied;
        const SqlDialect dialect = *Database::dialect(DbConnection);
        for (auto it = m_kept.cbegin(); it != m_kept.cend(); ++it) {
            QStringList names;
            for (const QString& column : it->columns)
                names.append(dialect.name(column));
            PreparedStatement insert(DbConnection);
            const QString marks = QString("?,").repeated(it->columns.size()).chopped(1);
            if (!insert.prepare("INSERT INTO " + it.key() + " (" + names.join(", ") + ") VALUES (" + marks + ")"))
                return ::testing::AssertionFailure() << insert.lastError().toStdString();
            for (const QVariantList& row : it->rows) {
                if (!insert.execute(row))
                    return ::testing::AssertionFailure() << it.key().toStdString() << ": "
                                                         << insert.lastError().toStdString();
            }
        }
        if (dialect.server() == SqlDialect::Server::PostgreSql)
            Recordset(DbConnection).open("SELECT setval(pg_get_serial_sequence('tblusers', 'userid'), "
                                         "COALESCE(MAX(UserID), 0) + 1, false) FROM tblusers");
        m_kept.clear();
        return ::testing::AssertionSuccess();
    }

private:
    struct Kept {
        QStringList columns;
        QList<QVariantList> rows;
    };
    QMap<QString, Kept> m_kept;
};

// The rows of a table as the backup carries them: the written columns as
// text (a NULL as empty text), sorted, so tables compare whatever order and
// keys the server gives.
inline QStringList backedUpRows(const Backup::Table& table)
{
    Recordset rs(DbConnection);
    if (!rs.open("SELECT * FROM " + table.name)) {
        ADD_FAILURE() << rs.lastError().toStdString();
        return {};
    }
    QStringList rows;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList values;
        for (const QString& column : table.columns) {
            const QString value = rs.field(column);
            values.append(table.name == "tblrawdata" && column == "Data" ? Backup::rawDataValue(value) : value);
        }
        rows.append(values.join(QChar(0x1f)));
    }
    rows.sort();
    return rows;
}

} // namespace Reports
