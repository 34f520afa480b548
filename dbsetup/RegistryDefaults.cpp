#include "dbsetup/RegistryDefaults.h"

#include "shared/PbxModels.h"
#include "shared/modReg.h"

#include <QDir>

namespace DbSetup {

QList<SettingValue> registryDefaults(const SetupChoices& c, const QString& root)
{
    const QString reports = QDir(QDir::cleanPath(root)).filePath(QStringLiteral("Reports"));
    const QString empty = QStringLiteral("");
    const auto text = [](const QString& value) { return value.isNull() ? QStringLiteral("") : value; };
    QList<SettingValue> values = {
        {{}, QStringLiteral("FeedOn"), QStringLiteral("0")},
        {{}, QStringLiteral("SwitchIP"), text(c.SwitchIP)},
        {{}, QStringLiteral("SwitchPort"), text(c.SwitchPort)},
        {{}, QStringLiteral("SystemCode"), text(c.SystemCode)},
        {{}, QStringLiteral("CommMethod"), QString::number(c.CommMethod)},
        {{}, QStringLiteral("SwitchComm"), text(c.SwitchComm)},
        {{}, QStringLiteral("SwitchBaud"), text(c.SwitchBaud)},
        {{}, QStringLiteral("SwitchParity"), text(c.SwitchParity)},
        {{}, QStringLiteral("SwitchBits"), text(c.SwitchBits)},
        {{}, QStringLiteral("SwitchStop"), text(c.SwitchStop)},
        {{}, QStringLiteral("LostCalls"), QStringLiteral("0")},
        {{}, QStringLiteral("V1Reports"), QStringLiteral("1")},
        {{}, QStringLiteral("Providers"), QStringLiteral("1")},
        {{}, QStringLiteral("rptTC"), QStringLiteral("002001118")},
        {{}, QStringLiteral("rptTHC"), QStringLiteral("180003000")},
        {{}, QStringLiteral("rptTDC"), QStringLiteral("254254170")},
        {{}, QStringLiteral("rptTBC"), QStringLiteral("162196091")},
        {{}, QStringLiteral("Lang"), QStringLiteral("1033")},
        {{}, QStringLiteral("SMTPAuth"), QStringLiteral("0")},
    };
    for (const char* name : {"SMTPEmail", "SMTPPass", "SMTPPort", "SMTPServer", "SMTPSSL", "SMTPUser",
                             "ProxyIP", "ProxyPort"})
        values.append({{}, QLatin1String(name), empty});
    values += {
        {{}, QStringLiteral("UseProxy"), QStringLiteral("0")},
        {{}, QStringLiteral("CostCompute"), QStringLiteral("0")},
        {{}, QStringLiteral("DebugLogging"), QStringLiteral("0")},
        {{}, QStringLiteral("Importer"), QStringLiteral("0")},
        {{}, QStringLiteral("SQLUser"), text(c.SQLUser)},
        {{}, QStringLiteral("SQLPass"), text(c.SQLPass)},
        {{}, QStringLiteral("Billing"), QStringLiteral("S")},
        {{}, QStringLiteral("CollectDB"), QStringLiteral("0")},
        {{}, QStringLiteral("DBIP"), text(c.DBIP)},
        {{}, QStringLiteral("ReportsLocation"), reports},
        {{}, QStringLiteral("DocsLocation"), QDir(reports).filePath(QStringLiteral("Company Docs"))},
        {{}, QStringLiteral("Set"), QStringLiteral("A")},
    };
    for (const char* program : {"Collector", "Monitor", "Processor", "Reports", "Updates"})
        values.append({QLatin1String(program), QStringLiteral("Version"), InstalledVersion});
    const PbxModel* model = PbxModels::byCode(c.SystemCode);
    values.append({{}, QStringLiteral("MITINT"), model && model->FramedLink ? QStringLiteral("1") : QStringLiteral("0")});
    return values;
}

SettingValue dbTypeSetting(const SetupChoices& choices)
{
    return {{}, QStringLiteral("DBType"), SqlDialect(choices.DBType).dbType()};
}

bool writeSettings(const QList<SettingValue>& values, QString* error)
{
    for (const SettingValue& value : values) {
        if (writeProductValue(value.name, value.text, value.subKey) == 0)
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
