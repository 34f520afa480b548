#pragma once

#include "shared/Settings.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace Reports {

// What the options window's setting controls hold, by setting: a box's or a
// list's text (a list's shown entry, "" for none), "1" or "0" for a check
// box, the code of the ticked option button ("" for none); the entries of its
// lists; the collector's reply tables and the backup box; and the colours of
// its report preview (ReportTitleColour ...).
struct OptionsValues {
    QHash<Setting, QString> shown;
    QHash<Setting, QStringList> entries;
    QString serialReplies;  // COMM.DAT, lines ending in CR LF
    QString networkReplies; // IP.DAT
    bool backup = false;    // the daily backup task
    QMap<Setting, QColor> colours;

    QString text(Setting value) const { return shown.value(value); }
    bool ticked(Setting value) const { return shown.value(value) == QLatin1String("1"); }
};

// One stored setting of the options window: the setting, how the load shows
// it, what Save and Exit writes and where each takes it in its order. Adding
// one: its row in table(), its control in its page's .ui and the row pairing
// the two in that page's controls().
struct OptionsSetting {
    enum class Kind {
        Text,     // a box: the stored text, or the default when empty
        Entry,    // a list: the first entry equal to the text in upper case; none: no entry
        Flag,     // a check box: ticked unless "0" or empty; writes "1"/"0"
        CostFlag, // "Compute call costs per report": ticked unless "1" or empty; writes "0"/"1"
        Choice,   // option buttons: the stored code when it is one; writes the ticked button's code
        Constant, // not read; writes a fixed text
    };
    Setting value;
    Kind kind = Kind::Text;
    int loadStep = 0;                    // its place in the load's order, from 1; 0: not read
    int saveStep = 0;                    // its place in Save and Exit's order, from 1
    QString defaultText;                 // Text, Entry: shown for an empty value (the setting's
                                         // whenEmpty); Constant: written
    QStringList codes;                   // Choice: the codes its buttons stand for
    QString loadDefault;                 // Choice: shown for an unknown code
    std::optional<QString> writeDefault; // Choice: written when no button is ticked; nothing when unset
    std::optional<Setting> onlyWhen;     // written only when this check box is ticked
    bool zeroIsEmpty = false;            // Entry: "0" shows the default too
    bool keepsUnknown = false;           // Entry: a value not in the list becomes an entry of its own
    bool docsFolderDefault = false;      // Text: the default is the program's "Company Docs" folder
};

namespace OptionsSettings {

// Every stored setting of the window (the report colours are ReportColours').
const QList<OptionsSetting>& table();
const OptionsSetting* find(Setting value);

// The order in which the load reads them and Save and Exit writes them, as
// the rows' steps give it.
const QList<Setting>& loadOrder();
const QList<Setting>& saveOrder();

// The fixed entries of the window's lists, by setting.
const QHash<Setting, QStringList>& listEntries();

// Shows one stored text as its setting's controls show it.
void show(const OptionsSetting& setting, const QString& stored, OptionsValues& values);
// The text Save and Exit writes for the setting; nothing when it writes none.
std::optional<QString> written(const OptionsSetting& setting, const OptionsValues& values);

// The folder shown for an empty DocsLocation: the program's "Company Docs".
QString defaultDocsLocation();

} // namespace OptionsSettings

} // namespace Reports
