#pragma once

#include "dbsetup/SetupChoices.h"

#include <QList>
#include <QString>

namespace DbSetup {

// The settings an installation writes under the product key: the link and
// model of the first site, the daily login, the server's place, the report
// colours, the folders of the installation and the programs' versions.
// What the setup asks for is written at every run; every other value only
// where the settings lack it, so a rerun keeps what the administrator and
// the programs have set since (the mail, the colours, the feed flag ...).

struct SettingValue {
    QString subKey; // "" the product key itself, else "Collector" and so on
    QString name;
    QString text;
    bool onlyWhereMissing = false;

    bool operator==(const SettingValue&) const = default;
};

// The version the installation records for every program.
inline const QString InstalledVersion = QStringLiteral("1.14.0");

// The values written before the collector service: those the settings table
// marks as installed, in its order (FeedOn to MITINT), but DBType. The branch
// of the link that was not chosen gives empty texts; root is the
// installation's folder (ReportsLocation is root/Reports).
QList<SettingValue> registryDefaults(const SetupChoices& choices, const QString& root);

// DBType, written once the daily tasks exist.
SettingValue dbTypeSetting(const SetupChoices& choices);

// Writes the values in order, a value marked onlyWhereMissing only where the
// settings do not hold it; stops at the first that cannot be written, with
// *error naming it.
bool writeSettings(const QList<SettingValue>& values, QString* error);

bool WriteRegistryDefaults(const SetupChoices& choices, const QString& root, QString* error);

} // namespace DbSetup
