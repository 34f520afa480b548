/*
 * Builds the options window's table of stored settings once. Each row gives a setting's kind, its
 * defaults and its steps in the load and in Save and Exit. The helpers text, entry, flag and
 * choice fill a row's kind and defaults, row adds the two steps, and buildTable lists the rows.
 * table keeps that list in a function-local static, so find, loadOrder and saveOrder can hand out
 * pointers and references into it. show turns a stored text into OptionsValues.shown and entries,
 * and written reads the same map back, so each setting's controls share one text between the load
 * and the save.
 */
#include "reports/options/OptionsSettings.h"

#include "reports/common/ProgramValues.h"

#include <QDir>

#include <algorithm>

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
    // The whenEmpty bytes are read as UTF-8; entry and flag start from this row, so Entry and Flag
    // rows carry this text too, though show uses it only for Text and Entry.
    s.defaultText = QString::fromUtf8(Settings::definition(value).whenEmpty);
    // Only rows built straight from text can name a check box here, as entry and flag pass none;
    // written tests it before anything else.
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

// Choice rows leave defaultText empty: show falls back to loadDefault for a code not in codes, and
// written falls back to writeDefault when the shown text is not a code.
OptionsSetting choice(Setting value, QStringList codes, const char* loadDefault, std::optional<QString> writeDefault)
{
    OptionsSetting s;
    s.value = value;
    s.kind = Kind::Choice;
    s.codes = std::move(codes);
    // An empty loadDefault makes an unknown stored code show "", no button ticked.
    s.loadDefault = QLatin1String(loadDefault);
    s.writeDefault = std::move(writeDefault);
    return s;
}

// The setting's places in the load's order and in Save and Exit's, from 1.
OptionsSetting row(int loadStep, int saveStep, OptionsSetting setting)
{
    // A loadStep of 0 keeps the row out of loadOrder, and a saveStep of 0 would keep it out of
    // saveOrder.
    setting.loadStep = loadStep;
    setting.saveStep = saveStep;
    return setting;
}

// The settings taken by one of the steps, in that step's order.
QList<Setting> inOrder(int OptionsSetting::*step)
{
    // Pointers into the static table, not copies, so they stay valid for the program's life; rows
    // whose step is 0 are dropped.
    QList<const OptionsSetting*> taken;
    for (const OptionsSetting& setting : OptionsSettings::table()) {
        if (setting.*step > 0)
            taken.append(&setting);
    }
    // std::sort is not stable, so rows with equal steps could come out in either order; the steps
    // in buildTable are distinct. Example: save steps 1 to 5 put SwitchComm, SwitchBaud,
    // SwitchParity, SwitchBits and SwitchStop first, then CommMethod at 6.
    std::sort(taken.begin(), taken.end(),
              [step](const OptionsSetting* a, const OptionsSetting* b) { return a->*step < b->*step; });
    QList<Setting> order;
    for (const OptionsSetting* setting : std::as_const(taken))
        order.append(setting->value);
    return order;
}

QList<OptionsSetting> buildTable()
{
    // DocsLocation's default is worked out in show from the program folder at that time, not taken
    // from defaultText.
    OptionsSetting docs = text(S::DocsLocation);
    docs.docsFolderDefault = true;
    OptionsSetting currency = entry(S::Currency);
    // Currency treats a stored "0" like an empty value and keeps a symbol not in its list as an
    // entry of its own.
    currency.zeroIsEmpty = true;
    currency.keepsUnknown = true;
    // LocalIP is built by hand as a Constant, so it takes no defaultText from whenEmpty; its load
    // step of 0 keeps it out of loadOrder.
    OptionsSetting localIp;
    localIp.value = S::LocalIP;
    localIp.kind = Kind::Constant;

    // Each setting with its place in the load (0: not read) and in Save and Exit.
    // clang-format off
    return {
        //  load save
        row(11, 26, text(S::TimeOpen)),
        row(12, 27, text(S::TimeClosed)),
        row(30,  6, choice(S::CommMethod, {"2"}, "", QStringLiteral("1"))),
        row(25,  1, entry(S::SwitchComm)),
        row(26,  2, entry(S::SwitchBaud)),
        row(27,  3, entry(S::SwitchParity)),
        row(28,  4, entry(S::SwitchBits)),
        row(29,  5, entry(S::SwitchStop)),
        row( 6, 11, flag(S::ListenFeed)),
        row( 7, 12, text(S::ListenPort, S::ListenFeed)),
        row( 0,  8, localIp),
        row( 8, 14, flag(S::UseProxy)),
        row( 9, 15, text(S::ProxyIP, S::UseProxy)),
        row(10, 16, text(S::ProxyPort, S::UseProxy)),
        row(18, 19, text(S::SMTPServer)),
        row(19, 20, text(S::SMTPPort)),
        row(20, 21, text(S::SMTPUser)),
        row(21, 22, text(S::SMTPPass)),
        row(22, 23, text(S::SMTPEmail)),
        row(14, 24, flag(S::SMTPAuth)),
        row(15, 25, flag(S::SMTPSSL)),
        row(16, 28, text(S::ReportsLocation)),
        row(17, 29, docs),
        row( 1, 30, flag(S::LostCalls)),
        row( 2, 31, flag(S::V1Reports)),
        row( 5,  9, flag(S::CostCompute, Kind::CostFlag)),
        row(23, 32, choice(S::Providers, {"1", "2"}, "", QStringLiteral("2"))),
        row( 3,  7, flag(S::AreaCode)),
        row( 4, 17, currency),
        row(31, 13, choice(S::Lang, {"1033", "1036", "3082", "1031", "1040", "1041"}, "1033", std::nullopt)),
        row(13, 18, flag(S::DebugLogging)),
        // Centre is also what no ticked button writes.
        row(24, 10, choice(S::ReportAlign, {"L", "R", "C"}, "", QStringLiteral("C"))),
    };
    // clang-format on
}

// Any text but "" and "0" counts as on, so "1", "2" or "yes" all tick the box.
bool flagOn(const QString& stored)
{
    return !stored.isEmpty() && stored != QLatin1String("0");
}

} // namespace

namespace OptionsSettings {

const QList<OptionsSetting>& table()
{
    // Built on the first call and never rebuilt; because it is const and static, the pointers from
    // find and inOrder stay valid.
    static const QList<OptionsSetting> settings = buildTable();
    return settings;
}

const OptionsSetting* find(Setting value)
{
    // A linear search over the rows; nullptr for a setting with no row, such as the report
    // colours.
    for (const OptionsSetting& setting : table()) {
        if (setting.value == value)
            return &setting;
    }
    return nullptr;
}

const QList<Setting>& loadOrder()
{
    // Worked out once from the table, on the first call.
    static const QList<Setting> order = inOrder(&OptionsSetting::loadStep);
    return order;
}

const QList<Setting>& saveOrder()
{
    static const QList<Setting> order = inOrder(&OptionsSetting::saveStep);
    return order;
}

const QHash<Setting, QStringList>& listEntries()
{
    // A setting with no row here gets an empty list from value(), so its list offers no fixed
    // entries.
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
    // QDir joins the folder and the name without checking that either exists.
    return QDir(programFolder()).filePath(QStringLiteral("Company Docs"));
}

void show(const OptionsSetting& setting, const QString& stored, OptionsValues& values)
{
    // operator[] creates the entry when it is missing, so every kind but Constant leaves a shown
    // text for its setting.
    QString& shown = values.shown[setting.value];
    switch (setting.kind) {
    case Kind::Text: {
        // Example: an empty stored DocsLocation shows the program's Company Docs folder, and an
        // empty TimeOpen shows its whenEmpty text.
        const QString fallback = setting.docsFolderDefault ? defaultDocsLocation() : setting.defaultText;
        shown = stored.isEmpty() ? fallback : stored;
        break;
    }
    case Kind::Entry: {
        QStringList& entries = values.entries[setting.value];
        // The fixed list is copied in only while the list in values is empty, so an entry that
        // keepsUnknown added on an earlier show is not wiped.
        if (entries.isEmpty())
            entries = listEntries().value(setting.value);
        // Example for Currency: a stored "" or "0" looks for the whenEmpty text instead.
        const bool empty = stored.isEmpty() || (setting.zeroIsEmpty && stored == QLatin1String("0"));
        const QString wanted = empty ? setting.defaultText : stored;
        shown.clear();
        for (const QString& entry : std::as_const(entries)) {
            // The match ignores case but shows the list's own spelling: a stored "chf" shows
            // "CHF".
            if (entry.toUpper() == wanted.toUpper()) {
                shown = entry;
                break;
            }
        }
        // With no match, a keepsUnknown list gains the value and shows it, so a stored "Ft" shows
        // "Ft"; other lists show "" (no entry). An empty wanted text is never added.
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
        // This is the reverse of Flag for "1": a stored "1" or "" leaves the box clear, and any
        // other text, "0" included, ticks it.
        shown = !stored.isEmpty() && stored != QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case Kind::Choice:
        // Example: Lang stored as "1036" shows "1036", while "9999" or "" shows "1033"; for
        // ReportAlign an unknown code shows "", with no button ticked.
        shown = setting.codes.contains(stored) ? stored : setting.loadDefault;
        break;
    case Kind::Constant:
        // No shown text is kept for a Constant, so it stays out of the controls.
        values.shown.remove(setting.value);
        break;
    }
}

std::optional<QString> written(const OptionsSetting& setting, const OptionsValues& values)
{
    // A setting gated by a check box writes nothing while that box is clear: ProxyIP and ProxyPort
    // return nullopt while UseProxy is unticked.
    if (setting.onlyWhen && !values.ticked(*setting.onlyWhen))
        return std::nullopt;
    switch (setting.kind) {
    case Kind::Text:
    case Kind::Entry:
        // The shown text is written as it stands, or "" when the map has none.
        return values.text(setting.value);
    case Kind::Flag:
        return values.ticked(setting.value) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::CostFlag:
        // The reverse of Flag: ticked writes "0" and clear writes "1".
        return values.ticked(setting.value) ? QStringLiteral("0") : QStringLiteral("1");
    case Kind::Choice: {
        // Example: ReportAlign with no button ticked writes its default "C"; Lang with none ticked
        // writes nothing, as its writeDefault is unset.
        const QString ticked = values.text(setting.value);
        if (setting.codes.contains(ticked))
            return ticked;
        return setting.writeDefault;
    }
    case Kind::Constant:
        return setting.defaultText;
    }
    // Reached only for a kind value outside the enum's cases.
    return std::nullopt;
}

} // namespace OptionsSettings

} // namespace Reports
