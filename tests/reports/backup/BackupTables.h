#pragma once

#include "reports/backup/BackupWriter.h"
#include "shared/Recordset.h"
#include "support/KeptTables.h"

#include <QList>
#include <QStringList>
#include <gtest/gtest.h>

namespace Reports {

// The six tables a backup carries, kept aside while a test empties and
// fills them, and put back as they were afterwards.
class KeptBackupTables : public KeptTables {
public:
    KeptBackupTables()
        : KeptTables(names()) { }

    static ::testing::AssertionResult empty() { return emptied(names()); }

private:
    static QStringList names()
    {
        QStringList names;
        for (const Backup::Table& table : Backup::tables())
            names.append(table.name);
        return names;
    }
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
