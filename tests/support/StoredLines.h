#pragma once

// Header-only: only database tests, which link the shared library, use it.
#include "shared/Database.h"
#include "shared/Recordset.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// The lines of a test's site in tblrawdata, read on the shared connection.
namespace StoredLines {

// How many times each line is stored.
inline QMap<QString, int> ofSite(const QString& site)
{
    QMap<QString, int> times;
    Recordset rs(DbConnection);
    EXPECT_TRUE(rs.open("SELECT Data FROM tblrawdata WHERE SiteID = ?", {site})) << rs.lastError().toStdString();
    for (; !rs.eof(); rs.moveNext())
        ++times[rs.field("Data")];
    return times;
}

// The lines stored other than once: "line x0" for one missing, "line x2" for
// one stored twice, "line (not sent) x1" for one that was not sent.
inline QStringList notOnce(const QString& site, const QMap<QString, int>& sent)
{
    const QMap<QString, int> times = ofSite(site);
    QStringList odd;
    for (auto it = sent.begin(); it != sent.end(); ++it) {
        if (times.value(it.key()) != 1)
            odd << it.key().trimmed() + " x" + QString::number(times.value(it.key()));
    }
    for (auto it = times.begin(); it != times.end(); ++it) {
        if (!sent.contains(it.key()))
            odd << it.key().trimmed() + " (not sent) x" + QString::number(it.value());
    }
    return odd;
}

} // namespace StoredLines
