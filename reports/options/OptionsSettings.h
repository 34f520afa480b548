#pragma once

#include "shared/Settings.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace Reports {

// What the options window's setting controls hold, by control name: the
// texts of its boxes and lists (a list's shown entry, "" for none), the ticks
// of its check boxes and option buttons, the entries of its lists and the
// colours of its report preview (by setting, ReportTitleColour ...).
struct OptionsValues {
    QHash<QString, QString> texts;
    QHash<QString, bool> ticks;
    QHash<QString, QStringList> entries;
    QMap<Setting, QColor> colours;

    QString text(const QString& control) const { return texts.value(control); }
    bool ticked(const QString& control) const { return ticks.value(control, false); }
};

// One stored setting of the options window: the setting, the controls that
// show it, how the load shows it and what Save and Exit writes.
struct OptionsSetting {
    enum class Kind {
        Text,        // a box: the stored text, or the default when empty
        Entry,       // a list: the first entry equal to the text in upper case; none: no entry
        Flag,        // a check box: ticked unless "0" or empty; writes "1"/"0"
        CostFlag,    // "Compute call costs per report": ticked unless "1" or empty; writes "0"/"1"
        Choice,      // option buttons: the control of the stored code; writes the first ticked control's code
        Constant,    // not read; writes a fixed text
    };
    Setting value;
    Kind kind = Kind::Text;
    QStringList controls;                        // the control(s) showing it
    QString defaultText;                         // Text, Entry: shown for an empty value (the setting's
                                                 // whenEmpty); Constant: written
    QList<QPair<QString, QString>> codes;        // Choice: code and its control, in the order Save tests them
    QString loadDefault;                         // Choice: the control ticked for an unknown code
    std::optional<QString> writeDefault;         // Choice: written when no control is ticked; nothing when unset
    QString onlyWhen;                            // written only when this check box is ticked
    bool zeroIsEmpty = false;                    // Entry: "0" shows the default too
    bool keepsUnknown = false;                   // Entry: a value not in the list becomes an entry of its own
    bool docsFolderDefault = false;              // Text: the default is the program's "Company Docs" folder
};

namespace OptionsSettings {

// Every stored setting of the window (the report colours are ReportColours').
const QList<OptionsSetting>& table();
const OptionsSetting* find(Setting value);

// The order in which the load reads them and Save and Exit writes them.
const QList<Setting>& loadOrder();
const QList<Setting>& saveOrder();

// The fixed entries of the window's lists (Combo2 .. Combo7).
const QHash<QString, QStringList>& listEntries();

// Shows one stored text in the controls of its setting.
void show(const OptionsSetting& setting, const QString& stored, OptionsValues& values);
// The text Save and Exit writes for the setting; nothing when it writes none.
std::optional<QString> written(const OptionsSetting& setting, const OptionsValues& values);

// The folder shown for an empty DocsLocation: the program's "Company Docs".
QString defaultDocsLocation();

} // namespace OptionsSettings

} // namespace Reports
