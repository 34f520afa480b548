#pragma once

#include "reports/backup/Restore.h"

#include <QString>

namespace Reports {

namespace Backup {

// A restore as the window runs it: restore() with the processor's and the
// importer's run locks held from before the file is opened to the end, so
// neither loader moves rows between the restore's groups (a loader started
// meanwhile ends with its busy message, as when two runs of it meet). A
// restore of the processed call data holds the call-data lock as well, so an
// archive neither runs beside it nor starts during it (CallDataLock.h). A
// loader or an archive that is running stops the restore before anything is
// read or written: false, with *error naming it and saying nothing was
// restored.
bool restoreHoldingLoaderLocks(const QString& path, const Groups& groups, const QString& connection,
                               RestoreSummary* summary, QString* error, const RestoreProgress& progress = {});

} // namespace Backup

} // namespace Reports
