/*
 * Takes the run lock of an archive or a restore of call data and refuses when the other kind holds
 * its own. kindOf gives each kind its lock name and texts; takeCallDataLock takes its own lock
 * first, then asks after the other's, and frees its own on every refusal.
 */
#include "reports/backup/CallDataLock.h"

#include "shared/RunLock.h"

namespace Reports {

namespace {

struct RunKind {
    QString lockName;
    QString running;     // what is in the way when this run holds its lock
    QString nothingDone; // how a refused run of this kind ends its message
};

RunKind kindOf(CallDataRun run)
{
    if (run == CallDataRun::Archive)
        return {QStringLiteral("Orvane Archive"), QStringLiteral("An archive of call data is running"),
                QStringLiteral("Nothing was archived; start the archive again when it has finished.")};
    return {QStringLiteral("Orvane Restore"), QStringLiteral("A restore of Processed Call Data is running"),
            QStringLiteral("Nothing was restored; start the restore again when it has finished.")};
}

} // namespace

bool takeCallDataLock(CallDataRun run, const QString& connection, RunLock* lock, QString* error)
{
    const RunKind own = kindOf(run);
    // The other kind is the opposite of run; its lock is only inspected here, never taken.
    const RunKind other = kindOf(run == CallDataRun::Archive ? CallDataRun::Restore : CallDataRun::Archive);
    // Every refusal first releases the own lock, so a refused run leaves nothing held; the message
    // is the reason, ". ", then the own kind's closing sentence.
    const auto refuse = [&](const QString& why) {
        lock->release();
        *error = why + QStringLiteral(". ") + own.nothingDone;
        return false;
    };
    switch (lock->takeBeside(own.lockName, connection)) {
    case RunLock::Result::Taken:
        break;
    case RunLock::Result::Busy:
        return refuse(own.running);
    case RunLock::Result::Failed:
        return refuse(lock->error());
    }
    // An empty optional means the server could not tell, which refuses with the lock's error
    // rather than counting as free.
    const std::optional<bool> otherRuns = lock->othersHold(other.lockName);
    if (!otherRuns)
        return refuse(lock->error());
    if (*otherRuns)
        return refuse(other.running);
    return true;
}

} // namespace Reports
