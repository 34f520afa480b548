#pragma once

#include "reports/reports/PresetDefinition.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace Reports {

// What the preset reports window offers, worked out without the window:
// the catalogue, the site and group lists, the filters a report enables,
// the calendar's date text and the time lists.
namespace PresetReportsChoices {

// The filters a definition enables; everything off without a definition.
struct EnabledFilters {
    bool date = false;
    bool duration = false;
    bool extension = false;
    bool account = false;
    bool site = false;
    bool group = false;
    bool time = false;
    bool operator==(const EnabledFilters&) const = default;
};
EnabledFilters enabledFilters(const std::optional<PresetDefinition>& definition);

// The report names of the installation's catalogue; names of fewer than
// eight characters (no room for "STD_" and ".ovt") are left out.
QStringList reportNames(const QString& folder);

// The site list ("ALL", then each site ID as three digits, "007") and the
// group list ("ALL", then each group name), read on the shared connection
// (opened and closed here). On a database failure both are "ALL" alone and
// error says what failed.
struct SiteAndGroupLists {
    QStringList sites{QStringLiteral("ALL")};
    QStringList groups{QStringLiteral("ALL")};
    QString error;
};
SiteAndGroupLists loadSiteAndGroupLists();
inline const QString ListsFailedMessage = QStringLiteral("The site and group lists could not be loaded: ");

// A site ID as listed: padded on the left with "0" to three characters.
QString siteNumber(const QString& id);

// The date the calendar writes into a date box: dd/mm/yyyy.
QString dateText(const QDate& date);

// The 1440 minutes of a day, "00:00" to "23:59".
QStringList dayTimes();

} // namespace PresetReportsChoices

} // namespace Reports
