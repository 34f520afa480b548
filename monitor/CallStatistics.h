#pragma once

#include "shared/DatabaseSettings.h"
#include "shared/SqlDialect.h"

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include <optional>

namespace Monitor {

// The sidebar's six figures. A figure whose query failed, or that the
// tables do not give (the longest call of an empty table), is empty: its
// label keeps what it shows.
struct CallStatistics {
    std::optional<qint64> notYetProcessed; // rows of tblrawdata
    std::optional<qint64> answered;        // Duration "00:00:01" to "99:99:99"
    std::optional<qint64> unanswered;      // Duration "00:00:00"
    std::optional<QString> longestCall;    // the highest Duration, as text
    std::optional<QString> longestRings;   // the highest NumRings, as text
    QString mostActiveExtension;           // "" when none, or the list failed
    QStringList errors;                    // what failed, one line each
};

// One extension of the count list and its number of calls.
using ExtensionCount = QPair<QString, qint64>;

// The count list's statement: one row per extension, grouped and ordered
// case-sensitively by the characters' codes, so "T01" and "t01" are two
// extensions and every server lists them in the same order.
QString extensionCountsSql(const SqlDialect& dialect);

// The extension with the most calls, in list order: extensions beginning
// with an upper-case "T" are trunks and skipped; a tie keeps the first.
// "" when no other extension has a call.
QString mostActiveExtension(const QList<ExtensionCount>& counts);

// Reads the figures on an open connection.
CallStatistics readCallStatistics(const QString& connectionName, const SqlDialect& dialect);

// Opens a connection of its own, reads the figures and closes it again.
CallStatistics refreshCallStatistics(const DatabaseSettings& settings);

} // namespace Monitor

Q_DECLARE_METATYPE(Monitor::CallStatistics)
