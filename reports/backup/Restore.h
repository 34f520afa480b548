#pragma once

#include "reports/backup/BackupWriter.h"

#include <QString>
#include <QStringList>

#include <functional>

// Puts the rows of a backup file back: the statements of the chosen groups
// are read by the RestoreReader and their values bound into a prepared
// INSERT of the table's columns. It only inserts; rows already there stay.
namespace Backup {

struct RestoreSummary {
    bool fileRead = true;     // false when the file could not be opened or read to its end
    QString error;            // why not
    qint64 lines = 0;         // lines read
    qint64 inserted = 0;      // rows inserted
    qint64 refused = 0;       // statements refused, by the reader or by the server
    QStringList reasons;      // the first few refusals, "line 12: why"

    bool clean() const { return fileRead && refused == 0; }
};

// How many lines have been read so far.
using RestoreProgress = std::function<void(qint64 lines)>;

// Statements inserted in one transaction; a batch that fails is replayed one
// statement at a time, so only the refused ones are skipped.
inline constexpr int RestoreBatchSize = 250;

// Replays the file at path on the open connection. Explicit keys (UserID,
// tblsite.ID, SystemID) go in as written; on PostgreSQL the UserID sequence
// is moved past the highest key afterwards so new accounts get fresh keys.
RestoreSummary restore(const QString& path, const Groups& groups, const QString& connection,
                       const RestoreProgress& progress = {});

} // namespace Backup
