#pragma once

#include "bench/BulkLoad.h"
#include "reports/backup/BackupWriter.h"
#include "shared/Database.h"
#include "shared/SqlDialect.h"
#include "shared/Recordset.h"

#include <QFile>
#include <QStringList>

namespace Reports {

// Call records for the backup and restore benchmarks, written for the bulk
// load, and the counts they are measured by.
namespace CallCopy {

// Writes the calls in the tab-separated text form the bulk load reads, a
// block at a time.
inline bool writeCallsCopy(const QString& path, int calls)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    for (int i = 0; i < calls; ++i) {
        const QStringList values = {
            QStringLiteral("%1/07/2025").arg(1 + i % 28, 2, 10, QChar('0')),
            QStringLiteral("%1:%2").arg(i / 60 % 24, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')),
            QStringLiteral("00:%1:%2").arg(i % 60, 2, 10, QChar('0')).arg(i % 59, 2, 10, QChar('0')),
            QString::number(2000 + i % 300), QStringLiteral("003"), QString::number(5550000 + i),
            i % 7 == 0 ? QStringLiteral("O'Neill's desk") : QStringLiteral("0113%1").arg(4960000 + i),
            QString::number(i % 2), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
            QStringLiteral("0"), QStringLiteral("T0%1").arg(i % 9), QString(), QStringLiteral("048")};
        QStringList fields;
        for (const QString& value : values)
            fields.append(copyText(value));
        block += fields.join('\t').toUtf8() + '\n';
        if (block.size() > (1 << 20) || i == calls - 1) {
            if (file.write(block) != block.size())
                return false;
            block.clear();
        }
    }
    return true;
}

inline qint64 callCount()
{
    Recordset rs(DbConnection);
    return rs.open("SELECT COUNT(*) FROM tblphonedata") ? rs.field(0).toLongLong() : -1;
}

inline bool emptyCalls()
{
    return Recordset(DbConnection).execute("DELETE FROM tblphonedata");
}

inline double rate(qint64 rows, qint64 nanoseconds)
{
    return nanoseconds > 0 ? rows / (nanoseconds / 1e9) : 0;
}

} // namespace CallCopy

// The calls table's columns as the server names them, in the backup's order.
inline QString callColumns(const QString& dbType)
{
    const SqlDialect dialect = *SqlDialect::forType(dbType);
    QStringList columns;
    for (const QString& column : Backup::table("tblphonedata")->columns)
        columns.append(dialect.name(column));
    return columns.join(", ");
}

} // namespace Reports
