#pragma once

#include "shared/Database.h"
#include "shared/Recordset.h"

#include <QMap>
#include <QString>
#include <gtest/gtest.h>

// A test's rows of tblrawdata on the shared connection, told apart from
// others by the text their Data begins with.
namespace RawLines {

inline void remove(const QString& marker)
{
    Recordset(DbConnection).execute(QStringLiteral("DELETE FROM tblrawdata WHERE Data LIKE ?"), {marker + "%"});
}

// How many times each line (without its line end) is stored.
inline QMap<QString, int> counted(const QString& marker)
{
    QMap<QString, int> times;
    Recordset rs(DbConnection);
    EXPECT_TRUE(rs.open(QStringLiteral("SELECT Data FROM tblrawdata WHERE Data LIKE ?"), {marker + "%"}))
        << rs.lastError().toStdString();
    for (; !rs.eof(); rs.moveNext())
        ++times[rs.field(QStringLiteral("Data")).trimmed()];
    return times;
}

} // namespace RawLines
