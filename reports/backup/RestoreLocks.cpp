/*
 * Takes the processor's and then the importer's run lock, then the call-data lock when the
 * processed call data is chosen, and only then calls restore(). Each RunLock is a local of this
 * function, so every lock taken is still held while restore() runs. The first lock that cannot be
 * taken returns false, with *summary unwritten and the file never opened.
 */
#include "reports/backup/RestoreLocks.h"

#include "reports/backup/CallDataLock.h"
#include "shared/DailyTasks.h"
#include "shared/RunLock.h"

namespace Reports {

namespace Backup {

bool restoreHoldingLoaderLocks(const QString& path, const Groups& groups, const QString& connection,
                               RestoreSummary* summary, QString* error, const RestoreProgress& progress)
{
    // The loaders name their run locks after their daily tasks.
    RunLock processor;
    RunLock importer;
    const std::pair<RunLock*, QString> loaders[] = {{&processor, ProcessorDailyTask.name},
                                                    {&importer, ImporterDailyTask.name}};
    for (const auto& [lock, name] : loaders) {
        // Busy gets a message naming the running task. Failed passes on the lock's own error.
        // Either one ends the loop before the next lock is tried.
        switch (lock->takeBeside(name, connection)) {
        case RunLock::Result::Taken:
            break;
        case RunLock::Result::Busy:
            *error = QStringLiteral("The %1 is running: a restore cannot start while it moves call data. Nothing "
                                    "was restored; start the restore again when it has finished.")
                         .arg(name);
            return false;
        case RunLock::Result::Failed:
            *error = lock->error() + QStringLiteral(". Nothing was restored.");
            return false;
        }
    }
    RunLock callData;
    if (groups.callData && !takeCallDataLock(CallDataRun::Restore, connection, &callData, error))
        return false;
    *summary = restore(path, groups, connection, progress);
    return true;
}

} // namespace Backup

} // namespace Reports
