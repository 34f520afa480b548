#pragma once

#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/SiteTable.h"

#include <QStringList>
#include <gtest/gtest.h>

// tblsite emptied for a test on the open shared connection and given its
// rows back afterwards, so the test knows every row (database tests never
// run at the same time as each other).
class EmptySiteTable {
public:
    EmptySiteTable()
    {
        SiteTable sites(DbConnection);
        const std::optional<QList<SiteRow>> rows = sites.readAll();
        m_ready = rows.has_value() && PreparedStatement(DbConnection).run(QStringLiteral("DELETE FROM tblsite"));
        m_saved = rows.value_or(QList<SiteRow>{});
    }
    ~EmptySiteTable()
    {
        if (!m_ready || (!Database::connection(DbConnection).isOpen() && !OpenDatabase()))
            return;
        PreparedStatement(DbConnection).run(QStringLiteral("DELETE FROM tblsite"));
        SiteTable sites(DbConnection);
        for (const SiteRow& row : m_saved)
            EXPECT_TRUE(sites.insert(row)) << sites.lastError().toStdString();
    }
    EmptySiteTable(const EmptySiteTable&) = delete;
    EmptySiteTable& operator=(const EmptySiteTable&) = delete;

    bool ready() const { return m_ready; }

    // Stores sites with these numbers, one statement for all.
    static bool insertIds(const QList<int>& ids)
    {
        if (ids.isEmpty())
            return true;
        QStringList values;
        for (int id : ids)
            values.append(QStringLiteral("(%1, 'Site %1', 'Mitel 3300', '1', '0')").arg(id));
        return PreparedStatement(DbConnection)
            .run(QStringLiteral("INSERT INTO tblsite (ID, Name, SwitchMapping, SystemCode, %1) VALUES %2")
                     .arg(Database::dialect(DbConnection)->name(QStringLiteral("3PTDatabase")),
                          values.join(QStringLiteral(", "))));
    }

    // Every stored row, in ID order.
    static QList<SiteRow> rows()
    {
        SiteTable sites(DbConnection);
        return sites.readAll().value_or(QList<SiteRow>{});
    }

    static QList<int> ids()
    {
        SiteTable sites(DbConnection);
        return sites.ids().value_or(QList<int>{});
    }

private:
    bool m_ready = false;
    QList<SiteRow> m_saved;
};
