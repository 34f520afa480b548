#pragma once

#include "reports/reports/CallStatement.h"

#include <gtest/gtest.h>

namespace Reports {

// An ungrouped ordered statement of a report hands on its ordering alone,
// to be read in pages: its condition and that ordering make the same
// statement. A plain or grouped one hands on none.
inline void expectOrderingHandedOn(const Reports::CallStatement& query)
{
    const bool grouped = query.sql.contains(QStringLiteral(" GROUP BY "), Qt::CaseInsensitive);
    EXPECT_EQ(query.orderBy.isEmpty(), query.plain || grouped) << query.orderBy.toStdString();
    if (query.orderBy.isEmpty())
        return;
    const QString where = query.condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + query.condition;
    EXPECT_EQ(query.sql.toUpper().toStdString(),
              (QStringLiteral("SELECT * FROM tblphonedata") + where + QStringLiteral(" ORDER BY ") + query.orderBy)
                  .toUpper()
                  .toStdString());
}

} // namespace Reports
