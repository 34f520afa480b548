#pragma once

#include "shared/Database.h"
#include "shared/Recordset.h"

#include <QStringList>
#include <gtest/gtest.h>

// The access-log rows (tbllogging) a test wrote under a user name of its
// own, so that tests running before or after it on the same server do not
// disturb each other. Both work on the shared connection, which is open.
namespace AccessLogRows {

inline QString userColumn()
{
    return Database::dialect(DbConnection)->name(QStringLiteral("User"));
}

// The Data of the user's rows, in the order the server returns them.
inline QStringList of(const QString& user)
{
    Recordset rs(DbConnection);
    EXPECT_TRUE(rs.open("SELECT Data FROM tbllogging WHERE " + userColumn() + " = ?", {user}))
        << rs.lastError().toStdString();
    QStringList rows;
    for (; !rs.eof(); rs.moveNext())
        rows << rs.field(0);
    return rows;
}

inline void remove(const QString& user)
{
    Recordset rs(DbConnection);
    EXPECT_TRUE(rs.execute("DELETE FROM tbllogging WHERE " + userColumn() + " = ?", {user}))
        << rs.lastError().toStdString();
}

} // namespace AccessLogRows
