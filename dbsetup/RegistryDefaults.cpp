#include "dbsetup/RegistryDefaults.h"

#include "shared/PbxModels.h"
#include "shared/Settings.h"

#include <QDir>

namespace DbSetup {

namespace {

SettingValue settingValue(const SettingDefinition& d, const QString& text)
{
    // An empty choice is written as an empty text.
    return {QString::fromLatin1(d.subKey), QString::fromLatin1(d.name), text.isNull() ? QStringLiteral("") : text};
}

QString reportsFolder(const QString& root)
{
    return QDir(QDir::cleanPath(root)).filePath(QStringLiteral("Reports"));
}

// The text a new installation writes from its choices; root is the
// installation's folder.
QString chosenText(Setting setting, const SetupChoices& c, const QString& root)
{
    switch (setting) {
    case Setting::SwitchIP: return c.SwitchIP;
    case Setting::SwitchPort: return c.SwitchPort;
    case Setting::SystemCode: return c.SystemCode;
    case Setting::CommMethod: return QString::number(c.CommMethod);
    case Setting::SwitchComm: return c.SwitchComm;
    case Setting::SwitchBaud: return c.SwitchBaud;
    case Setting::SwitchParity: return c.SwitchParity;
    case Setting::SwitchBits: return c.SwitchBits;
    case Setting::SwitchStop: return c.SwitchStop;
    case Setting::SQLUser: return c.SQLUser;
    case Setting::SQLPass: return c.SQLPass;
    case Setting::DBIP: return c.DBIP;
    case Setting::ReportsLocation: return reportsFolder(root);
    case Setting::DocsLocation: return QDir(reportsFolder(root)).filePath(QStringLiteral("Company Docs"));
    case Setting::CollectorVersion:
    case Setting::MonitorVersion:
    case Setting::ProcessorVersion:
    case Setting::ReportsVersion:
    case Setting::UpdatesVersion: return InstalledVersion;
    case Setting::MITINT: {
        const PbxModel* model = PbxModels::byCode(c.SystemCode);
        return model && model->FramedLink ? QStringLiteral("1") : QStringLiteral("0");
    }
    case Setting::DBType: return SqlDialect(c.DBType).dbType();
    default: break;
    }
    // A setting the table marks as chosen takes a case above.
    qFatal("The setup's choices give no text for the setting %s.", Settings::definition(setting).name);
}

} // namespace

QList<SettingValue> registryDefaults(const SetupChoices& c, const QString& root)
{
    QList<SettingValue> values;
    for (const SettingDefinition& d : Settings::all()) {
        if (d.installed == SettingDefinition::Installed::Text)
            values.append(settingValue(d, QString::fromLatin1(d.installedText)));
        // DBType is written apart, once the daily tasks exist (dbTypeSetting).
        else if (d.installed == SettingDefinition::Installed::FromChoices && d.setting != Setting::DBType)
            values.append(settingValue(d, chosenText(d.setting, c, root)));
    }
    return values;
}

SettingValue dbTypeSetting(const SetupChoices& choices)
{
    return settingValue(Settings::definition(Setting::DBType), chosenText(Setting::DBType, choices, {}));
}

bool writeSettings(const QList<SettingValue>& values, QString* error)
{
    for (const SettingValue& value : values) {
        const SettingDefinition* definition = Settings::find(value.name, value.subKey);
        if (definition && Settings::write(definition->setting, value.text) == 0)
            continue;
        if (error)
            *error = QStringLiteral("The setting %1 could not be written.")
                         .arg(value.subKey.isEmpty() ? value.name : value.subKey + QLatin1Char('\\') + value.name);
        return false;
    }
    return true;
}

bool WriteRegistryDefaults(const SetupChoices& choices, const QString& root, QString* error)
{
    return writeSettings(registryDefaults(choices, root), error);
}

} // namespace DbSetup
