#pragma once

#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QVariantList>
#include <gtest/gtest.h>

// Tables kept aside while a test empties and fills them, and put back as
// they were afterwards, keys included (other tests of the run find the rows
// they left). Works on the shared connection.
class KeptTables {
public:
    explicit KeptTables(QStringList tables)
        : m_tables(std::move(tables)) { }

    // Reads every row of the tables.
    ::testing::AssertionResult keep()
    {
        for (const QString& table : m_tables) {
            Recordset rs(DbConnection);
            if (!rs.open("SELECT * FROM " + table))
                return ::testing::AssertionFailure() << rs.lastError().toStdString();
            Kept& kept = m_kept[table];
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

    // Empties the tables.
    ::testing::AssertionResult empty() const { return emptied(m_tables); }

    static ::testing::AssertionResult emptied(const QStringList& tables)
    {
        for (const QString& table : tables) {
            Recordset rs(DbConnection);
            if (!rs.execute("DELETE FROM " + table))
                return ::testing::AssertionFailure() << rs.lastError().toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    // Empties the tables and puts the kept rows back.
    ::testing::AssertionResult putBack()
    {
        if (m_kept.isEmpty())
            return ::testing::AssertionSuccess();
        auto done = empty();
        if (!done)
            return done;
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
        // Rows put back with their keys leave PostgreSQL's key sequence behind.
        if (dialect.server() == SqlDialect::Server::PostgreSql && m_kept.contains("tblusers"))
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
    QStringList m_tables;
    QMap<QString, Kept> m_kept;
};
