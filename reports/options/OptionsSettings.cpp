#include "reports/options/OptionsSettings.h"

#include "reports/common/ProgramValues.h"

#include <QDir>

namespace Reports {

namespace {

using Kind = OptionsSetting::Kind;
using S = Setting;

// A box shows the setting's own text for an empty value.
OptionsSetting text(Setting value, std::optional<Setting> onlyWhen = std::nullopt)
{
    OptionsSetting s;
    s.value = value;
    s.kind = Kind::Text;
    s.defaultText = QString::fromUtf8(Settings::definition(value).whenEmpty);
    s.onlyWhen = onlyWhen;
    return s;
}

OptionsSetting entry(Setting value)
{
    OptionsSetting s = text(value);
    s.kind = Kind::Entry;
    return s;
}

OptionsSetting flag(Setting value, Kind kind = Kind::Flag)
{
    OptionsSetting s = text(value);
    s.kind = kind;
    return s;
}

OptionsSetting choice(Setting value, QStringList codes, const char* loadDefault, std::optional<QString> writeDefault)
{
    OptionsSetting s;
    s.value = value;
    s.kind = Kind::Choice;
    s.codes = std::move(codes);
    s.loadDefault = QLatin1String(loadDefault);
    s.writeDefault = std::move(writeDefault);
    return s;
}

QList<OptionsSetting> buildTable()
{
    OptionsSetting docs = text(S::DocsLocation);
    docs.docsFolderDefault = true;
    OptionsSetting currency = entry(S::Currency);
    currency.zeroIsEmpty = true;
    currency.keepsUnknown = true;
    OptionsSetting localIp;
    localIp.value = S::LocalIP;
    localIp.kind = Kind::Constant;

    return {
        text(S::TimeOpen),
        text(S::TimeClosed),
        choice(S::CommMethod, {"2"}, "", QStringLiteral("1")),
        entry(S::SwitchComm),
        entry(S::SwitchBaud),
        entry(S::SwitchParity),
        entry(S::SwitchBits),
        entry(S::SwitchStop),
        flag(S::ListenFeed),
        text(S::ListenPort, S::ListenFeed),
        localIp,
        flag(S::UseProxy),
        text(S::ProxyIP, S::UseProxy),
        text(S::ProxyPort, S::UseProxy),
        text(S::SMTPServer),
        text(S::SMTPPort),
        text(S::SMTPUser),
        text(S::SMTPPass),
        text(S::SMTPEmail),
        flag(S::SMTPAuth),
        flag(S::SMTPSSL),
        text(S::ReportsLocation),
        docs,
        flag(S::LostCalls),
        flag(S::V1Reports),
        flag(S::CostCompute, Kind::CostFlag),
        choice(S::Providers, {"1", "2"}, "", QStringLiteral("2")),
        flag(S::AreaCode),
        currency,
        choice(S::Lang, {"1033", "1036", "3082", "1031", "1040", "1041"}, "1033", std::nullopt),
        flag(S::DebugLogging),
        // Centre is also what no ticked button writes.
        choice(S::ReportAlign, {"L", "R", "C"}, "", QStringLiteral("C")),
    };
}

bool flagOn(const QString& stored)
{
    return !stored.isEmpty() && stored != QLatin1String("0");
}

} // namespace

namespace OptionsSettings {

const QList<OptionsSetting>& table()
{
    static const QList<OptionsSetting> settings = buildTable();
    return settings;
}

const OptionsSetting* find(Setting value)
{
    for (const OptionsSetting& setting : table()) {
        if (setting.value == value)
            return &setting;
    }
    return nullptr;
}

const QList<Setting>& loadOrder()
{
    static const QList<Setting> order = {
        S::LostCalls, S::V1Reports, S::AreaCode, S::Currency, S::CostCompute, S::ListenFeed, S::ListenPort,
        S::UseProxy, S::ProxyIP, S::ProxyPort, S::TimeOpen, S::TimeClosed, S::DebugLogging, S::SMTPAuth, S::SMTPSSL,
        S::ReportsLocation, S::DocsLocation, S::SMTPServer, S::SMTPPort, S::SMTPUser, S::SMTPPass, S::SMTPEmail,
        S::Providers, S::ReportAlign, S::SwitchComm, S::SwitchBaud, S::SwitchParity, S::SwitchBits, S::SwitchStop,
        S::CommMethod, S::Lang,
    };
    return order;
}

const QList<Setting>& saveOrder()
{
    static const QList<Setting> order = {
        S::SwitchComm, S::SwitchBaud, S::SwitchParity, S::SwitchBits, S::SwitchStop, S::CommMethod, S::AreaCode,
        S::LocalIP, S::CostCompute, S::ReportAlign, S::ListenFeed, S::ListenPort, S::Lang, S::UseProxy, S::ProxyIP,
        S::ProxyPort, S::Currency, S::DebugLogging, S::SMTPServer, S::SMTPPort, S::SMTPUser, S::SMTPPass,
        S::SMTPEmail, S::SMTPAuth, S::SMTPSSL, S::TimeOpen, S::TimeClosed, S::ReportsLocation, S::DocsLocation,
        S::LostCalls, S::V1Reports, S::Providers,
    };
    return order;
}

const QHash<Setting, QStringList>& listEntries()
{
    static const QHash<Setting, QStringList> entries = {
        {S::SwitchComm, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}},
        {S::SwitchBaud,
         {"110", "300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400", "460800",
          "921600"}},
        {S::SwitchParity, {"N", "E", "O", "M", "S"}},
        {S::SwitchBits, {"5", "6", "7", "8"}},
        {S::SwitchStop, {"1", "1.5", "2"}},
        {S::Currency,
         {QStringLiteral("Lek"), QStringLiteral("$"), QStringLiteral("£"), QStringLiteral("€"), QStringLiteral("R$"),
          QStringLiteral("¥"), QStringLiteral("kn"), QStringLiteral("kr"), QStringLiteral("CHF")}},
    };
    return entries;
}

QString defaultDocsLocation()
{
    return QDir(programFolder()).filePath(QStringLiteral("Company Docs"));
}

void show(const OptionsSetting& setting, const QString& stored, OptionsValues& values)
{
    QString& shown = values.shown[setting.value];
    switch (setting.kind) {
    case Kind::Text: {
        const QString fallback = setting.docsFolderDefault ? defaultDocsLocation() : setting.defaultText;
        shown = stored.isEmpty() ? fallback : stored;
        break;
    }
    case Kind::Entry: {
        QStringList& entries = values.entries[setting.value];
        if (entries.isEmpty())
            entries = listEntries().value(setting.value);
        const bool empty = stored.isEmpty() || (setting.zeroIsEmpty && stored == QLatin1String("0"));
        const QString wanted = empty ? setting.defaultText : stored;
        shown.clear();
        for (const QString& entry : std::as_const(entries)) {
            if (entry.toUpper() == wanted.toUpper()) {
                shown = entry;
                break;
            }
        }
        if (shown.isEmpty() && setting.keepsUnknown && !wanted.isEmpty()) {
            entries.append(wanted);
            shown = wanted;
        }
        break;
    }
    case Kind::Flag:
        shown = flagOn(stored) ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case Kind::CostFlag:
        shown = !stored.isEmpty() && stored != QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case Kind::Choice:
        shown = setting.codes.contains(stored) ? stored : setting.loadDefault;
        break;
    case Kind::Constant:
        values.shown.remove(setting.value);
        break;
    }
}

std::optional<QString> written(const OptionsSetting& setting, const OptionsValues& values)
{
    if (setting.onlyWhen && !values.ticked(*setting.onlyWhen))
        return std::nullopt;
    switch (setting.kind) {
    case Kind::Text:
    case Kind::Entry:
        return values.text(setting.value);
    case Kind::Flag:
        return values.ticked(setting.value) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::CostFlag:
        return values.ticked(setting.value) ? QStringLiteral("0") : QStringLiteral("1");
    case Kind::Choice: {
        const QString ticked = values.text(setting.value);
        if (setting.codes.contains(ticked))
            return ticked;
        return setting.writeDefault;
    }
    case Kind::Constant:
        return setting.defaultText;
    }
    return std::nullopt;
}

} // namespace OptionsSettings

} // namespace Reports
