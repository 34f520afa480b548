#pragma once

#include "reports/common/Session.h"
#include "reports/common/UnreadLists.h"
#include "reports/options/OptionsSettings.h"
#include "shared/Settings.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace Reports {

// One row of a two-column list: its text and its first sub-item.
struct ListRow {
    QString text;
    QString sub;
    bool operator==(const ListRow&) const = default;
};

// What the options window's load reads from the database.
struct OptionsLists {
    std::optional<int> siteCount; // nothing when tblsite could not be read
    QList<ListRow> extensions;    // ExtensionNo, Name
    bool extensionsRead = false;  // false: Save must leave tblextensions alone
    QList<ListRow> addressBook;   // Name, Number
    UnreadLists unread;           // what could not be read, and why
};

// The lists as the options window's load names them.
inline const QString SiteCountListed = QStringLiteral("the site count");
inline const QString ExtensionsListed = QStringLiteral("the extension list");
inline const QString AddressBookListed = QStringLiteral("the address book");
inline const QString ExtensionGroupsListed = QStringLiteral("the extension groups");

// What Save and Exit stored and what not.
struct SaveReport {
    QStringList saved;                      // what was stored, in order
    QList<QPair<QString, QString>> failed;  // what was not, and why
    QList<QPair<QString, QString>> unknown; // what may be stored: its answer was lost
    bool complete() const { return failed.isEmpty() && unknown.isEmpty(); }
    QString message() const; // the failure message
};

// A box whose text Save and Exit refuses: its setting and the message that
// names it.
struct EntryProblem {
    Setting value;
    QString message;
};

// The options window without its widgets: loading the settings, the lists,
// the reply tables, the colours and the backup task state; the entry checks;
// leaving without saving; and Save and Exit.
namespace OptionsController {

inline const QString SettingsChangedQuestion =
    QStringLiteral("Any changes that you have made will be discarded. Are you sure you want to exit?");
inline const QString SettingsChangedTitle = QStringLiteral("Settings Changed");

// The stored settings, the reply tables, the colours and whether the backup
// task exists, as the window's controls show them.
OptionsValues loadValues();

// The window's lists from the database (on the shared connection).
OptionsLists loadLists();

// Exit Without Saving: true when the window may close (asks first when
// settings changed).
bool exitWithoutSaving(bool settingsChanged);

// The boxes Save and Exit checks before it stores anything, in this order:
// the Open and Closed Times (hh:mm), the Listen Port while the collector
// listens (1 to 65535) and the Custom Reports folder (one with a "Reports"
// subfolder; empty means the program's own). The first bad one.
std::optional<EntryProblem> checkEntries(const OptionsValues& values);

// Save and Exit: the audit row for the user first, then the extension list
// (one transaction; only when it was read at load), the settings, the reply
// tables, the backup task and the colours. Every step is tried; the report
// says what was stored.
SaveReport save(const QString& user, const OptionsValues& values, const QList<ListRow>& extensions,
                bool extensionsRead);

// Rewrites tblextensions from the list in one transaction on the open
// connection called connection (Save and Exit's is the shared one); on
// failure the table is as it was. A save begun meanwhile by another user
// waits for this one and then replaces it whole. Where *outcomeUnknown, the
// commit's answer was lost: the new list may be stored.
bool writeExtensions(const QString& connection, const QList<ListRow>& rows, QString* error,
                     bool* outcomeUnknown = nullptr);

} // namespace OptionsController

} // namespace Reports
