#include "reports/scheduled/ScheduledQuery.h"

#include "reports/reports/PresetQuery.h"

#include <QStringList>

bool ScheduledQuery::countsByNumber(const PresetDefinition& definition)
{
    return definition.flags.Sum && definition.sum == QLatin1String("DestNumC");
}

ScheduledQuery ScheduledQuery::build(const PresetDefinition& d, const TaskFilters& filters, SqlDialect::Server server)
{
    ScheduledQuery query;
    QStringList conditions;
    QString ordering;
    const auto condition = [&](const char* text, const QString& value) {
        conditions.append(QLatin1String(text));
        query.binds << value;
    };
    const bool allSites = filters.site == QLatin1String("ALL");

    const WhereClause where = WhereClause::split(d.where, server);
    if (d.where.trimmed().isEmpty()) {
        if (d.extensionFilter && d.flags.DestNum)
            condition("Extension = ?", filters.extension);
        else if (d.accountFilter)
            condition("Account = ?", filters.account);
        else if (d.extensionFilter && d.flags.OrigNum)
            condition("DestNum = ?", filters.extension);
        else if (d.siteFilter && allSites)
            ordering = PresetQuery::siteOrdering(server);
        else if (d.siteFilter)
            condition("Site = ?", filters.site);
    } else {
        if (!where.condition.isEmpty())
            conditions.append(QLatin1Char('(') + where.condition + QLatin1Char(')'));
        if (d.extensionFilter)
            condition("Extension = ?", filters.extension);
        else if (d.siteFilter && allSites)
            ordering = PresetQuery::siteOrdering(server);
        else if (d.siteFilter)
            condition("Site = ?", filters.site);
        if (!where.orderBy.isEmpty())
            ordering = where.orderBy;
    }

    const bool countMode = countsByNumber(d);
    QString sql = countMode ? QStringLiteral("SELECT DestNum, COUNT(DestNum) FROM tblphonedata")
                            : QStringLiteral("SELECT * FROM tblphonedata");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QLatin1String(" AND "));
    if (!where.groupBy.isEmpty())
        sql += QLatin1Char(' ') + where.groupBy;
    else if (countMode)
        sql += QStringLiteral(" GROUP BY DestNum");
    if (!ordering.isEmpty())
        sql += QLatin1Char(' ') + ordering;
    query.sql = sql;
    query.plain = !countMode && where.groupBy.isEmpty() && ordering.isEmpty();
    query.condition = conditions.join(QLatin1String(" AND "));
    return query;
}
