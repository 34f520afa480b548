#pragma once

#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/TestDatabase.h"

#include <QString>

#include <optional>

// The rows the server's statistics count in a table of the ORVANE database,
// as its administrator reads them (the programs' login may not read them on
// MariaDB): pg_class.reltuples on PostgreSQL (-1 when never analysed),
// mysql.innodb_table_stats.n_rows on MariaDB. Nothing, with *error, when
// they cannot be read.
namespace ServerStatistics {

inline std::optional<qint64> rows(const QString& dbType, const QString& table, QString* error)
{
    DatabaseSettings admin = programDatabaseSettings();
    admin.setType(dbType);
    admin.user = TestDatabase::adminUser(dbType);
    admin.password = TestDatabase::adminPassword(dbType);
    const QString name = QStringLiteral("ServerStatistics");
    std::optional<qint64> counted;
    if (Database::openConnection(admin, name, error)) {
        Recordset rs(name);
        const QString sql = dbType == QLatin1String("1")
            ? QStringLiteral("SELECT n_rows FROM mysql.innodb_table_stats WHERE database_name = 'ORVANE' "
                             "AND table_name = ?")
            : QStringLiteral("SELECT reltuples FROM pg_class WHERE oid = to_regclass(?)");
        if (rs.open(sql, {table}) && !rs.eof())
            counted = qint64(rs.field(0).toDouble());
        else
            *error = rs.lastError().isEmpty() ? QStringLiteral("no statistics of ") + table : rs.lastError();
    }
    Database::closeConnection(name);
    return counted;
}

// Brings them up to date as the administrator.
inline bool analyse(const QString& dbType, const QString& table, QString* error)
{
    return TestDatabase::adminExecute(
        dbType, {(dbType == QLatin1String("1") ? QStringLiteral("ANALYZE TABLE ") : QStringLiteral("ANALYZE ")) + table},
        error);
}

} // namespace ServerStatistics
