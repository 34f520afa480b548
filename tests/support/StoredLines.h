#pragma once

// Header-only: only database tests, which link the shared library, use it.
#include "shared/Database.h"
#include "shared/Recordset.h"

#include <QMap>
#include <QString>
#include <gtest/gtest.h>

// How many times each line that begins with prefix is in tblrawdata (its
// Data without the line end), read on the shared connection.
inline QMap<QString, int> storedLines(const QString& prefix)
{
    QMap<QString, int> times;
    Recordset rs(DbConnection);
    EXPECT_TRUE(rs.open("SELECT Data FROM tblrawdata WHERE Data LIKE ?", {prefix + "%"}))
        << rs.lastError().toStdString();
    for (; !rs.eof(); rs.moveNext())
        ++times[rs.field("Data").trimmed()];
    return times;
}
