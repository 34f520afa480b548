/*
 * Supplies the preset reports window's choices: which filter boxes a definition enables, the
 * report names in a folder, the site and group lists from the database, and the date and time
 * texts for the boxes.
 */
#include "reports/reports/PresetReportsChoices.h"

#include "shared/Database.h"
#include "shared/PreparedStatement.h"

#include <QSqlQuery>

namespace Reports {

namespace PresetReportsChoices {

EnabledFilters enabledFilters(const std::optional<PresetDefinition>& definition)
{
    // With no definition, the default EnabledFilters is returned.
    if (!definition)
        return {};
    return {definition->offersDate, definition->offersDuration, definition->offersExtension,
            definition->offersAccount, definition->offersSite, definition->offersGroup,
            definition->offersTime};
}

QStringList reportNames(const QString& folder)
{
    QStringList names;
    for (const QString& name : PresetDefinition::catalogue(folder)) {
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// Pads the ID to three digits with zeros, so "7" becomes "007"; a longer ID is kept whole.
QString siteNumber(const QString& id)
{
    return id.rightJustified(3, QLatin1Char('0'));
}

namespace {

bool readColumn(const QString& sql, const QString& column, QStringList* into, QString* error)
{
    PreparedStatement statement(DbConnection);
    if (!statement.run(sql)) {
        *error = statement.lastError();
        return false;
    }
    QSqlQuery& query = statement.query();
    // Values are read by column name, which is why the callers can select every column.
    while (query.next())
        into->append(query.value(column).toString());
    if (statement.readFailed()) {
        *error = statement.lastError();
        return false;
    }
    return true;
}

} // namespace

SiteAndGroupLists loadSiteAndGroupLists()
{
    SiteAndGroupLists lists;
    QString error;
    QStringList ids;
    QStringList groups;
    // The reads short-circuit, so the group list is read only after the site read succeeds.
    // CloseDatabase runs in either case.
    const bool ok = OpenDatabase(&error)
        && readColumn(QStringLiteral("SELECT * FROM tblsite"), QStringLiteral("ID"), &ids, &error)
        && readColumn(QStringLiteral("SELECT * FROM tblgroupnames"), QStringLiteral("Name"), &groups,
                      &error);
    CloseDatabase();
    if (!ok) {
        lists.error = error;
        return lists;
    }
    for (const QString& id : ids)
        lists.sites << siteNumber(id.trimmed());
    lists.groups << groups;
    return lists;
}

// Gives a dd/MM/yyyy text, which dayMonthYear reads back.
QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// Builds one "hh:mm" entry per minute of the day, from "00:00" to "23:59", 1440 in all; for
// example, minute 75 gives "01:15".
QStringList dayTimes()
{
    QStringList times;
    times.reserve(1440);
    for (int minute = 0; minute < 1440; ++minute)
        times << QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
    return times;
}

} // namespace PresetReportsChoices

} // namespace Reports
