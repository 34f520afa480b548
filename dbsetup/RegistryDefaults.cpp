#include "dbsetup/RegistryDefaults.h"

#include "shared/PbxModels.h"
#include "shared/Settings.h"

#include <QDir>

namespace DbSetup {

namespace {

SettingValue settingValue(const SettingDefinition& d, const QString& text, bool onlyWhereMissing)
{
    // An empty choice is written as an empty text.
    return {QString::fromLatin1(d.subKey), QString::fromLatin1(d.name), text.isNull() ? QStringLiteral("") : text,
            onlyWhereMissing};
}

QString reportsFolder(const QString& root)
{
    return QDir(QDir::cleanPath(root)).filePath(QStringLiteral("Reports"));
}

// A value the table marks as chosen: its text, and whether the setup asks
// for it (the chosen link, the model, the server and the daily login) and so
// writes it at every run. The link that was not chosen, the folders and the
// versions are written only where missing.
struct ChosenValue {
    QString text;
    bool asked = true;
};

ChosenValue chosenValue(Setting setting, const SetupChoices& c, const QString& root)
{
    const bool ip = c.CommMethod == 1;
    const bool serial = c.CommMethod == 2;
    switch (setting) {
    case Setting::SwitchIP: return {c.SwitchIP, ip};
    case Setting::SwitchPort: return {c.SwitchPort, ip};
    case Setting::SystemCode: return {c.SystemCode};
    case Setting::CommMethod: return {QString::number(c.CommMethod)};
    case Setting::SwitchComm: return {c.SwitchComm, serial};
    case Setting::SwitchBaud: return {c.SwitchBaud, serial};
    case Setting::SwitchParity: return {c.SwitchParity, serial};
    case Setting::SwitchBits: return {c.SwitchBits, serial};
    case Setting::SwitchStop: return {c.SwitchStop, serial};
    case Setting::SQLUser: return {c.SQLUser};
    case Setting::SQLPass: return {c.SQLPass};
    case Setting::DBIP: return {c.DBIP};
    case Setting::ReportsLocation: return {reportsFolder(root), false};
    case Setting::DocsLocation: return {QDir(reportsFolder(root)).filePath(QStringLiteral("Company Docs")), false};
    case Setting::CollectorVersion:
    case Setting::MonitorVersion:
    case Setting::ProcessorVersion:
    case Setting::ReportsVersion:
    case Setting::UpdatesVersion: return {InstalledVersion, false};
    case Setting::MITINT: {
        // The chosen model's framing: it follows the model at every run.
        const PbxModel* model = PbxModels::byCode(c.SystemCode);
        return {model && model->FramedLink ? QStringLiteral("1") : QStringLiteral("0")};
    }
    case Setting::DBType: return {SqlDialect(c.DBType).dbType()};
    // Settings the setup does not take from its choices: a fixed text, a copy
    // of the default settings file, or a value the programs write.
    case Setting::FeedOn:
    case Setting::LostCalls:
    case Setting::V1Reports:
    case Setting::Providers:
    case Setting::ReportTitleColour:
    case Setting::ReportHeadingColour:
    case Setting::ReportDetailColour:
    case Setting::ReportBorderColour:
    case Setting::Lang:
    case Setting::SMTPAuth:
    case Setting::SMTPEmail:
    case Setting::SMTPPass:
    case Setting::SMTPPort:
    case Setting::SMTPServer:
    case Setting::SMTPSSL:
    case Setting::SMTPUser:
    case Setting::ProxyIP:
    case Setting::ProxyPort:
    case Setting::UseProxy:
    case Setting::CostCompute:
    case Setting::DebugLogging:
    case Setting::Importer:
    case Setting::Billing:
    case Setting::CollectDB:
    case Setting::Set:
    case Setting::DefaultSQLPass:
    case Setting::Default3PTPass:
    case Setting::DefaultAdminPass:
    case Setting::CipherKey:
    case Setting::ImporterVersion:
    case Setting::SwitchMapping:
    case Setting::SwitchDevice:
    case Setting::LocalIP:
    case Setting::IPCommands:
    case Setting::CmdCon:
    case Setting::ListenFeed:
    case Setting::ListenPort:
    case Setting::ListenPeers:
    case Setting::MonitorBar:
    case Setting::Currency:
    case Setting::AreaCode:
    case Setting::ReportAlign:
    case Setting::TimeOpen:
    case Setting::TimeClosed:
    case Setting::TextEditor:
    case Setting::PendingArchives:
    case Setting::CCover:
    case Setting::CTitle:
    case Setting::CTitleText:
    case Setting::CLogo:
    case Setting::CArt:
    case Setting::CDate:
    case Setting::CTime:
    case Setting::BBacking:
    case Setting::BGen:
    case Setting::BNote:
    case Setting::UpdateURL:
    case Setting::NoUpdates:
    case Setting::WebsiteURL:
    case Setting::GroupPageURL:
    case Setting::DonationURL:
    case Setting::ProfilePageURL:
    case Setting::MicroblogURL:
    case Setting::AnswerLimit:
    case Setting::Count: // the end marker, no setting
        break;
    }
    // A setting the table marks as chosen takes a case above.
    qFatal("The setup's choices give no text for the setting %s.", Settings::definition(setting).name);
}

} // namespace

QList<SettingValue> registryDefaults(const SetupChoices& c, const QString& root)
{
    QList<SettingValue> values;
    for (const SettingDefinition& d : Settings::all()) {
        // A fixed text (FeedOn "0", the colours, the mail ...) is the
        // installation's default: a rerun keeps what is there.
        if (d.installed == SettingDefinition::Installed::Text) {
            values.append(settingValue(d, QString::fromLatin1(d.installedText), true));
        } else if (d.installed == SettingDefinition::Installed::FromChoices && d.setting != Setting::DBType) {
            // DBType is written apart, once the daily tasks exist (dbTypeSetting).
            const ChosenValue chosen = chosenValue(d.setting, c, root);
            values.append(settingValue(d, chosen.text, !chosen.asked));
        }
    }
    return values;
}

SettingValue dbTypeSetting(const SetupChoices& choices)
{
    return settingValue(Settings::definition(Setting::DBType), chosenValue(Setting::DBType, choices, {}).text, false);
}

bool writeSettings(const QList<SettingValue>& values, QString* error)
{
    for (const SettingValue& value : values) {
        const SettingDefinition* definition = Settings::find(value.name, value.subKey);
        if (definition && value.onlyWhereMissing && Settings::isStored(definition->setting))
            continue;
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
