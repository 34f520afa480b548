#include "reports/options/OptionsSettings.h"

#include "reports/common/ProgramValues.h"

#include <QDir>

namespace Reports {

namespace {

using Kind = OptionsSetting::Kind;
using S = Setting;

// A box shows the setting's own text for an empty value.
OptionsSetting text(Setting value, const char* control, const char* onlyWhen = "")
{
    OptionsSetting s;
    s.value = value;
    s.kind = Kind::Text;
    s.controls = {QLatin1String(control)};
    s.defaultText = QString::fromUtf8(Settings::definition(value).whenEmpty);
    s.onlyWhen = QLatin1String(onlyWhen);
    return s;
}

OptionsSetting entry(Setting value, const char* control)
{
    OptionsSetting s = text(value, control);
    s.kind = Kind::Entry;
    return s;
}

OptionsSetting flag(Setting value, const char* control, Kind kind = Kind::Flag)
{
    OptionsSetting s = text(value, control);
    s.kind = kind;
    return s;
}

OptionsSetting choice(Setting value, QList<QPair<QString, QString>> codes, const char* loadDefault,
                      std::optional<QString> writeDefault)
{
    OptionsSetting s;
    s.value = value;
    s.kind = Kind::Choice;
    for (const auto& code : codes)
        s.controls.append(code.second);
    s.codes = std::move(codes);
    s.loadDefault = QLatin1String(loadDefault);
    s.writeDefault = std::move(writeDefault);
    return s;
}

QList<OptionsSetting> buildTable()
{
    OptionsSetting docs = text(S::DocsLocation, "Text1");
    docs.docsFolderDefault = true;
    OptionsSetting currency = entry(S::Currency, "Combo7");
    currency.zeroIsEmpty = true;
    currency.keepsUnknown = true;
    OptionsSetting localIp;
    localIp.value = S::LocalIP;
    localIp.kind = Kind::Constant;

    return {
        text(S::TimeOpen, "Text20"),
        text(S::TimeClosed, "Text21"),
        choice(S::CommMethod, {{"2", "Check9"}}, "", QStringLiteral("1")),
        entry(S::SwitchComm, "Combo2"),
        entry(S::SwitchBaud, "Combo3"),
        entry(S::SwitchParity, "Combo4"),
        entry(S::SwitchBits, "Combo5"),
        entry(S::SwitchStop, "Combo6"),
        flag(S::ListenFeed, "Check8"),
        text(S::ListenPort, "Text14", "Check8"),
        localIp,
        flag(S::UseProxy, "Check7"),
        text(S::ProxyIP, "Text7", "Check7"),
        text(S::ProxyPort, "Text13", "Check7"),
        text(S::SMTPServer, "Text2"),
        text(S::SMTPPort, "Text3"),
        text(S::SMTPUser, "Text4"),
        text(S::SMTPPass, "Text5"),
        text(S::SMTPEmail, "Text6"),
        flag(S::SMTPAuth, "Check6"),
        flag(S::SMTPSSL, "Check5"),
        text(S::ReportsLocation, "Text16"),
        docs,
        flag(S::LostCalls, "Check1"),
        flag(S::V1Reports, "Check2"),
        flag(S::CostCompute, "Check10", Kind::CostFlag),
        choice(S::Providers, {{"1", "Option4"}, {"2", "Option5"}}, "", QStringLiteral("2")),
        flag(S::AreaCode, "Check11"),
        currency,
        choice(S::Lang,
               {{"1033", "Option9"}, {"1036", "Option10"}, {"3082", "Option11"}, {"1031", "Option12"},
                {"1040", "Option13"}, {"1041", "Option14"}},
               "Option9", std::nullopt),
        flag(S::DebugLogging, "Check3"),
        // Save tests Left, then Right; neither writes Centre.
        choice(S::ReportAlign, {{"L", "Option1"}, {"R", "Option3"}, {"C", "Option2"}}, "", QStringLiteral("C")),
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

const QHash<QString, QStringList>& listEntries()
{
    static const QHash<QString, QStringList> entries = {
        {"Combo2", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}},
        {"Combo3",
         {"110", "300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400", "460800",
          "921600"}},
        {"Combo4", {"N", "E", "O", "M", "S"}},
        {"Combo5", {"5", "6", "7", "8"}},
        {"Combo6", {"1", "1.5", "2"}},
        {"Combo7",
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
    switch (setting.kind) {
    case Kind::Text: {
        const QString fallback = setting.docsFolderDefault ? defaultDocsLocation() : setting.defaultText;
        values.texts[setting.controls.first()] = stored.isEmpty() ? fallback : stored;
        break;
    }
    case Kind::Entry: {
        const QString& control = setting.controls.first();
        QStringList& entries = values.entries[control];
        if (entries.isEmpty())
            entries = listEntries().value(control);
        const bool empty = stored.isEmpty() || (setting.zeroIsEmpty && stored == QLatin1String("0"));
        const QString wanted = empty ? setting.defaultText : stored;
        QString shown;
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
        values.texts[control] = shown;
        break;
    }
    case Kind::Flag:
        values.ticks[setting.controls.first()] = flagOn(stored);
        break;
    case Kind::CostFlag:
        values.ticks[setting.controls.first()] = !stored.isEmpty() && stored != QLatin1String("1");
        break;
    case Kind::Choice: {
        QString ticked = setting.loadDefault;
        for (const auto& [code, control] : setting.codes) {
            if (stored == code) {
                ticked = control;
                break;
            }
        }
        for (const QString& control : setting.controls)
            values.ticks[control] = control == ticked;
        break;
    }
    case Kind::Constant:
        break;
    }
}

std::optional<QString> written(const OptionsSetting& setting, const OptionsValues& values)
{
    if (!setting.onlyWhen.isEmpty() && !values.ticked(setting.onlyWhen))
        return std::nullopt;
    switch (setting.kind) {
    case Kind::Text:
    case Kind::Entry:
        return values.text(setting.controls.first());
    case Kind::Flag:
        return values.ticked(setting.controls.first()) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::CostFlag:
        return values.ticked(setting.controls.first()) ? QStringLiteral("0") : QStringLiteral("1");
    case Kind::Choice:
        for (const auto& [code, control] : setting.codes) {
            if (values.ticked(control))
                return code;
        }
        return setting.writeDefault;
    case Kind::Constant:
        return setting.defaultText;
    }
    return std::nullopt;
}

} // namespace OptionsSettings

} // namespace Reports
