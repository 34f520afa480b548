#include "shared/Settings.h"

#include "shared/modReg.h"

#include <array>

namespace {

using Type = SettingDefinition::Type;
using Installed = SettingDefinition::Installed;

// A value of the product key itself; the helpers below give the other kinds.
constexpr SettingDefinition value(Setting setting, const char* name, Type type, const char* whenEmpty = "")
{
    return {setting, "", name, type, Installed::No, "", whenEmpty};
}

constexpr SettingDefinition installed(Setting setting, const char* name, Type type, const char* text)
{
    return {setting, "", name, type, Installed::Text, text, ""};
}

constexpr SettingDefinition chosen(Setting setting, const char* name, Type type)
{
    return {setting, "", name, type, Installed::FromChoices, "", ""};
}

constexpr SettingDefinition version(Setting setting, const char* program, Installed how = Installed::FromChoices)
{
    return {setting, program, "Version", Type::Text, how, "", ""};
}

using S = Setting;

constexpr std::array<SettingDefinition, static_cast<std::size_t>(Setting::Count)> Table = {{
    installed(S::FeedOn, "FeedOn", Type::Flag, "0"),
    chosen(S::SwitchIP, "SwitchIP", Type::Text),
    chosen(S::SwitchPort, "SwitchPort", Type::Number),
    chosen(S::SystemCode, "SystemCode", Type::Code),
    chosen(S::CommMethod, "CommMethod", Type::Code),
    chosen(S::SwitchComm, "SwitchComm", Type::Number),
    chosen(S::SwitchBaud, "SwitchBaud", Type::Number),
    chosen(S::SwitchParity, "SwitchParity", Type::Code),
    chosen(S::SwitchBits, "SwitchBits", Type::Number),
    chosen(S::SwitchStop, "SwitchStop", Type::Code),
    // LostCalls: the loaders take anything but "0" as on.
    installed(S::LostCalls, "LostCalls", Type::Flag, "0"),
    installed(S::V1Reports, "V1Reports", Type::Flag, "1"),
    installed(S::Providers, "Providers", Type::Code, "1"),
    installed(S::ReportTitleColour, "rptTC", Type::Colour, "002001118"),
    installed(S::ReportHeadingColour, "rptTHC", Type::Colour, "180003000"),
    installed(S::ReportDetailColour, "rptTDC", Type::Colour, "254254170"),
    installed(S::ReportBorderColour, "rptTBC", Type::Colour, "162196091"),
    installed(S::Lang, "Lang", Type::Code, "1033"),
    // SMTPAuth and SMTPSSL: the mail settings take each when non-zero (SSL
    // only with authentication); a scheduled report's delivery asks for SSL
    // when SMTPAuth is not off and SMTPSSL is on.
    installed(S::SMTPAuth, "SMTPAuth", Type::Flag, "0"),
    installed(S::SMTPEmail, "SMTPEmail", Type::Text, ""),
    installed(S::SMTPPass, "SMTPPass", Type::Secret, ""),
    installed(S::SMTPPort, "SMTPPort", Type::Number, ""),
    installed(S::SMTPServer, "SMTPServer", Type::Text, ""),
    installed(S::SMTPSSL, "SMTPSSL", Type::Flag, ""),
    installed(S::SMTPUser, "SMTPUser", Type::Text, ""),
    installed(S::ProxyIP, "ProxyIP", Type::Text, ""),
    installed(S::ProxyPort, "ProxyPort", Type::Number, ""),
    installed(S::UseProxy, "UseProxy", Type::Flag, "0"),
    installed(S::CostCompute, "CostCompute", Type::Flag, "0"),
    installed(S::DebugLogging, "DebugLogging", Type::Flag, "0"),
    // Importer: on unless exactly "0".
    installed(S::Importer, "Importer", Type::Flag, "0"),
    chosen(S::SQLUser, "SQLUser", Type::Text),
    chosen(S::SQLPass, "SQLPass", Type::Secret),
    // Billing "S" per second, "M" per minute; each reader takes another value
    // by its own rule (the reports tool's BillingRule).
    installed(S::Billing, "Billing", Type::Code, "S"),
    // CollectDB: collecting to the inbox files when non-zero.
    installed(S::CollectDB, "CollectDB", Type::Flag, "0"),
    chosen(S::DBIP, "DBIP", Type::Text),
    chosen(S::ReportsLocation, "ReportsLocation", Type::Text),
    chosen(S::DocsLocation, "DocsLocation", Type::Text),
    installed(S::Set, "Set", Type::Code, "A"),
    version(S::CollectorVersion, "Collector"),
    version(S::MonitorVersion, "Monitor"),
    version(S::ProcessorVersion, "Processor"),
    version(S::ReportsVersion, "Reports"),
    version(S::UpdatesVersion, "Updates"),
    chosen(S::MITINT, "MITINT", Type::Flag),
    chosen(S::DBType, "DBType", Type::Code),
    value(S::DefaultSQLPass, "DefaultSQLPass", Type::Secret),
    value(S::Default3PTPass, "Default3PTPass", Type::Secret),
    value(S::DefaultAdminPass, "DefaultAdminPass", Type::Secret),
    value(S::CipherKey, "CipherKey", Type::Secret),
    version(S::ImporterVersion, "Importer", Installed::No),
    value(S::SwitchMapping, "SwitchMapping", Type::Text),
    value(S::SwitchDevice, "SwitchDevice", Type::Text),
    value(S::LocalIP, "LocalIP", Type::Text),
    value(S::IPCommands, "IPCommands", Type::Text),
    value(S::CmdCon, "CmdCon", Type::Text),
    value(S::ListenFeed, "ListenFeed", Type::Flag),
    // ListenPort: the options window shows 1752 for an empty value; the
    // collector starts no listener on one.
    value(S::ListenPort, "ListenPort", Type::Number, "1752"),
    value(S::ListenPeers, "ListenPeers", Type::Text),
    value(S::MonitorBar, "MonitorBar", Type::Flag),
    value(S::Currency, "Currency", Type::Text, "\xC2\xA3"),
    value(S::AreaCode, "AreaCode", Type::Flag),
    value(S::ReportAlign, "ReportAlign", Type::Code),
    value(S::TimeOpen, "TimeOpen", Type::Text, "08:30"),
    value(S::TimeClosed, "TimeClosed", Type::Text, "17:30"),
    value(S::TextEditor, "TextEditor", Type::Text),
    {S::PendingArchives, "Archive", "Pending", Type::Text, Installed::No, "", ""},
    value(S::CCover, "CCover", Type::Flag),
    value(S::CTitle, "CTitle", Type::Flag),
    value(S::CTitleText, "CTitleText", Type::Text),
    value(S::CLogo, "CLogo", Type::Flag),
    value(S::CArt, "CArt", Type::Flag),
    value(S::CDate, "CDate", Type::Flag),
    value(S::CTime, "CTime", Type::Flag),
    value(S::BBacking, "BBacking", Type::Flag),
    value(S::BGen, "BGen", Type::Flag),
    value(S::BNote, "BNote", Type::Flag),
    value(S::UpdateURL, "UpdateURL", Type::Text),
    value(S::NoUpdates, "NoUpdates", Type::Flag),
    value(S::WebsiteURL, "WebsiteURL", Type::Text),
    value(S::GroupPageURL, "GroupPageURL", Type::Text),
    value(S::DonationURL, "DonationURL", Type::Text),
    value(S::ProfilePageURL, "ProfilePageURL", Type::Text),
    value(S::MicroblogURL, "MicroblogURL", Type::Text),
    // AnswerLimit: the seconds a long run waits for any one answer of its
    // database server before it gives the run up: the importer's and the
    // processor's, and the reports tool's report runs, backups, restores,
    // archives and other jobs behind a wait panel, scheduled runs and
    // automatic backup, and the setup's creation and upgrade (their
    // connections open within the windows' limits). Empty or not a positive
    // number: DatabaseSettings::DefaultAnswerLimitS.
    value(S::AnswerLimit, "AnswerLimit", Type::Number),
}};

constexpr bool inSettingOrder()
{
    for (std::size_t i = 0; i < Table.size(); ++i) {
        if (static_cast<std::size_t>(Table[i].setting) != i)
            return false;
    }
    return true;
}
static_assert(inSettingOrder(), "the settings table lists every Setting in its order");

} // namespace

namespace Settings {

std::span<const SettingDefinition> all()
{
    return Table;
}

const SettingDefinition& definition(Setting setting)
{
    return Table[static_cast<std::size_t>(setting)];
}

const SettingDefinition* find(const QString& name, const QString& subKey)
{
    for (const SettingDefinition& d : Table) {
        if (name.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0
            && subKey.compare(QLatin1String(d.subKey), Qt::CaseInsensitive) == 0)
            return &d;
    }
    return nullptr;
}

QString name(Setting setting)
{
    return QString::fromLatin1(definition(setting).name);
}

QString keyPath(Setting setting)
{
    return productKeyPath(QString::fromLatin1(definition(setting).subKey));
}

QString text(Setting setting)
{
    const SettingDefinition& d = definition(setting);
    return readProductValue(QString::fromLatin1(d.name), QString::fromLatin1(d.subKey));
}

bool isStored(Setting setting)
{
    const SettingDefinition& d = definition(setting);
    QVariant stored;
    return fReadValue(QStringLiteral("HKLM"), keyPath(setting), QString::fromLatin1(d.name), QStringLiteral("S"), QString(),
                      stored)
        == 0;
}

QString textOrDefault(Setting setting)
{
    const QString stored = text(setting);
    return stored.isEmpty() ? QString::fromUtf8(definition(setting).whenEmpty) : stored;
}

bool isOn(Setting setting)
{
    return text(setting) == QLatin1String("1");
}

bool isOff(Setting setting)
{
    return text(setting) == QLatin1String("0");
}

bool isNonZero(Setting setting)
{
    const QString stored = text(setting);
    return !stored.isEmpty() && stored != QLatin1String("0");
}

qint32 write(Setting setting, const QString& value)
{
    const SettingDefinition& d = definition(setting);
    return writeProductValue(QString::fromLatin1(d.name), value, QString::fromLatin1(d.subKey));
}

qint32 write(Setting setting, bool on)
{
    return write(setting, on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString notWritten(Setting setting)
{
    const SettingDefinition& d = definition(setting);
    return productValueNotWritten(QString::fromLatin1(d.name), QString::fromLatin1(d.subKey));
}

} // namespace Settings
