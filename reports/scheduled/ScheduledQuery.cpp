/*
 * Builds the SQL that selects a scheduled report's calls from tblphonedata. filterOf picks the one
 * task filter from the definition's switches. build joins that filter with the condition that
 * WhereClause::split takes from the definition's Where, then fills the sql, binds and condition of
 * the CallStatement base and its reading mode. When countsByNumber holds, the SELECT becomes a
 * count of DestNum grouped by number.
 */
#include "reports/scheduled/ScheduledQuery.h"

#include "reports/reports/PresetQuery.h"

#include <QStringList>

namespace Reports {

bool ScheduledQuery::countsByNumber(const PresetDefinition& definition)
{
    return definition.flags.Sum && definition.sum == QLatin1String("DestNumC");
}

ScheduledQuery::Filter ScheduledQuery::filterOf(const PresetDefinition& d)
{
    // Without a Where, the tests run in this order: extension with DestNum, account, then
    // extension with OrigNum. With a Where, only the extension switch is tested. Either way, Site
    // is the fallback. For example, no Where, DestNum off and accountFilter on gives Account.
    if (d.where.trimmed().isEmpty()) {
        if (d.extensionFilter && d.flags.DestNum)
            return Filter::Extension;
        if (d.accountFilter)
            return Filter::Account;
        if (d.extensionFilter && d.flags.OrigNum)
            return Filter::ExtensionAsNumber;
    } else if (d.extensionFilter) {
        return Filter::Extension;
    }
    return d.siteFilter ? Filter::Site : Filter::None;
}

ScheduledQuery ScheduledQuery::build(const PresetDefinition& d, const TaskFilters& filters, SqlDialect::Server server)
{
    ScheduledQuery query;
    QStringList conditions;
    QString ordering;
    // Each condition appends its value to binds in the same order as its '?', so placeholders and
    // values stay paired.
    const auto condition = [&](const char* text, const QString& value) {
        conditions.append(QLatin1String(text));
        query.binds << value;
    };

    const WhereClause where = WhereClause::split(d.where, server);
    // The parentheses keep the definition's ORs apart from the AND: "A OR B" becomes "(A OR B) AND
    // Extension = ?".
    if (!d.where.trimmed().isEmpty() && !where.condition.isEmpty())
        conditions.append(QLatin1Char('(') + where.condition + QLatin1Char(')'));
    switch (filterOf(d)) {
    case Filter::Extension:
        condition("Extension = ?", filters.extension);
        break;
    case Filter::Account:
        condition("Account = ?", filters.account);
        break;
    case Filter::ExtensionAsNumber:
        condition("DestNum = ?", filters.extension);
        break;
    case Filter::Site:
        // Only the exact text "ALL" adds no condition and sorts by site instead; "all" is bound as
        // a site code.
        if (filters.site == QLatin1String("ALL"))
            ordering = PresetQuery::siteOrdering(server);
        else
            condition("Site = ?", filters.site);
        break;
    case Filter::None:
        break;
    }
    // The definition's own ORDER BY replaces the site ordering.
    if (!where.orderBy.isEmpty())
        ordering = where.orderBy;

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
    query.setReading(ordering, countMode || !where.groupBy.isEmpty());
    // The WHERE body without its keyword, the same conditions joined into sql above.
    query.condition = conditions.join(QLatin1String(" AND "));
    return query;
}

} // namespace Reports
