#pragma once

#include "reports/backup/BackupWriter.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace Reports {

// Puts the rows of a backup file back. Each restore group chosen (system
// options, raw data, processed call data) replaces what its tables hold: a
// table the file has lines for is emptied and refilled in one transaction
// per group, on a connection of the group's own. A line of the group that
// is refused, by the reader or by the server, rolls the whole group back, so
// a group is either restored as the file holds it or left as it was.
namespace Backup {

struct RestoreSummary {
    bool fileRead = true;      // false when the file could not be opened or read to its end
    QString error;             // why not
    qint64 lines = 0;          // lines read
    qint64 inserted = 0;       // rows restored (in groups that were committed)
    qint64 refused = 0;        // lines refused, by the reader or by the server
    QStringList reasons;       // the first few refusals, "line 12: why"
    QStringList keptGroups;    // groups left as they were ("RAW Call Data")
    QStringList unknownGroups; // groups whose commit's answer was lost: perhaps restored
    QString unknownWhy;        // the driver's words for the first of them

    bool clean() const { return fileRead && refused == 0 && keptGroups.isEmpty() && unknownGroups.isEmpty(); }
};

// How many lines have been read so far.
using RestoreProgress = std::function<void(qint64 lines)>;

// Rows inserted by one statement: a batch ends at this many rows, or before
// the row that would take its values past this many bytes (a row longer than
// that goes alone), so a file of long rows is restored in bounded memory and
// in statements the server takes. A statement that the server refuses is replayed one row at a time
// to name the lines it refused.
inline constexpr int RestoreBatchSize = 1000;
inline constexpr qsizetype RestoreBatchBytes = 8 * 1024 * 1024;

// Replays the file at path on the open connection (the groups' connections
// are opened beside it). Explicit keys (UserID, tblsite.ID, SystemID) go in
// as written; on PostgreSQL the UserID sequence is moved past the highest
// key, and a failure to move it keeps the system options as they were. A
// restored site keeps the columns the file does not carry (its external
// call-record database) from the row with its ID; a site only the file has
// gets what the setup writes for a new site.
RestoreSummary restore(const QString& path, const Groups& groups, const QString& connection,
                       const RestoreProgress& progress = {});

} // namespace Backup

} // namespace Reports
