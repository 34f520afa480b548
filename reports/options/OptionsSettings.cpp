#include "reports/options/OptionsSettings.h"

#include "reports/common/BusinessHours.h"
#include "reports/common/ProgramValues.h"

#include <QDir>

namespace Reports {

namespace {

using Kind = OptionsSetting::Kind;

OptionsSetting text(const char* value, const char* control, const char* defaultText = "", const char* onlyWhen = "")
{
    OptionsSetting s;
    s.value = QLatin1String(value);
    s.kind = Kind::Text;
    s.controls = {QLatin1String(control)};
    s.defaultText = QString::fromUtf8(defaultText);
    s.onlyWhen = QLatin1String(onlyWhen);
    return s;
}

OptionsSetting entry(const char* value, const char* control)
{
    OptionsSetting s = text(value, control);
    s.kind = Kind::Entry;
    return s;
}

OptionsSetting flag(const char* value, const char* control, Kind kind = Kind::Flag)
{
    OptionsSetting s = text(value, control);
    s.kind = kind;
    return s;
}

OptionsSetting choice(const char* value, QList<QPair<QString, QString>> codes, const char* loadDefault,
                      std::optional<QString> writeDefault)
{
    OptionsSetting s;
    s.value = QLatin1String(value);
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
    OptionsSetting docs = text("DocsLocation", "Text1");
    docs.docsFolderDefault = true;
    OptionsSetting currency = entry("Currency", "Combo7");
    currency.defaultText = QStringLiteral("£");
    currency.zeroIsEmpty = true;
    currency.keepsUnknown = true;
    OptionsSetting open = text("TimeOpen", "Text20");
    open.defaultText = BusinessHours::DefaultOpen;
    OptionsSetting closed = text("TimeClosed", "Text21");
    closed.defaultText = BusinessHours::DefaultClosed;
    OptionsSetting localIp;
    localIp.value = QStringLiteral("LocalIP");
    localIp.kind = Kind::Constant;

    return {
        open,
        closed,
        choice("CommMethod", {{"2", "Check9"}}, "", QStringLiteral("1")),
        entry("SwitchComm", "Combo2"),
        entry("SwitchBaud", "Combo3"),
        entry("SwitchParity", "Combo4"),
        entry("SwitchBits", "Combo5"),
        entry("SwitchStop", "Combo6"),
        flag("ListenFeed", "Check8"),
        text("ListenPort", "Text14", "1752", "Check8"),
        localIp,
        flag("UseProxy", "Check7"),
        text("ProxyIP", "Text7", "", "Check7"),
        text("ProxyPort", "Text13", "", "Check7"),
        text("SMTPServer", "Text2"),
        text("SMTPPort", "Text3"),
        text("SMTPUser", "Text4"),
        text("SMTPPass", "Text5"),
        text("SMTPEmail", "Text6"),
        flag("SMTPAuth", "Check6"),
        flag("SMTPSSL", "Check5"),
        text("ReportsLocation", "Text16"),
        docs,
        flag("LostCalls", "Check1"),
        flag("V1Reports", "Check2"),
        flag("CostCompute", "Check10", Kind::CostFlag),
        choice("Providers", {{"1", "Option4"}, {"2", "Option5"}}, "", QStringLiteral("2")),
        flag("AreaCode", "Check11"),
        currency,
        choice("Lang",
               {{"1033", "Option9"}, {"1036", "Option10"}, {"3082", "Option11"}, {"1031", "Option12"},
                {"1040", "Option13"}, {"1041", "Option14"}},
               "Option9", std::nullopt),
        flag("DebugLogging", "Check3"),
        // Save tests Left, then Right; neither writes Centre.
        choice("ReportAlign", {{"L", "Option1"}, {"R", "Option3"}, {"C", "Option2"}}, "", QStringLiteral("C")),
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

const OptionsSetting* find(const QString& value)
{
    for (const OptionsSetting& setting : table()) {
        if (setting.value == value)
            return &setting;
    }
    return nullptr;
}

const QStringList& loadOrder()
{
    static const QStringList order = {
        "LostCalls",  "V1Reports",  "AreaCode",     "Currency",     "CostCompute",     "ListenFeed",
        "ListenPort", "UseProxy",   "ProxyIP",      "ProxyPort",    "TimeOpen",        "TimeClosed",
        "DebugLogging", "SMTPAuth", "SMTPSSL",      "ReportsLocation", "DocsLocation", "SMTPServer",
        "SMTPPort",   "SMTPUser",   "SMTPPass",     "SMTPEmail",    "Providers",       "ReportAlign",
        "SwitchComm", "SwitchBaud", "SwitchParity", "SwitchBits",   "SwitchStop",      "CommMethod",
        "Lang",
    };
    return order;
}

const QStringList& saveOrder()
{
    static const QStringList order = {
        "SwitchComm", "SwitchBaud", "SwitchParity", "SwitchBits", "SwitchStop", "CommMethod", "AreaCode",
        "LocalIP",    "CostCompute", "ReportAlign", "ListenFeed", "ListenPort", "Lang",       "UseProxy",
        "ProxyIP",    "ProxyPort",  "Currency",     "DebugLogging", "SMTPServer", "SMTPPort", "SMTPUser",
        "SMTPPass",   "SMTPEmail",  "SMTPAuth",     "SMTPSSL",    "TimeOpen",   "TimeClosed", "ReportsLocation",
        "DocsLocation", "LostCalls", "V1Reports",   "Providers",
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
