#pragma once

#include <QString>

class RunLock;

namespace Reports {

// The archive and a restore of the processed call data both empty rows of
// tblphonedata that the other is reading or writing, so they exclude each
// other: each takes a run lock of its own and then looks whether the other's
// is held. Whichever starts second refuses at once and names the first (two
// that start at one instant may both refuse; neither has changed anything).
enum class CallDataRun {
    Archive,
    Restore
};

// Takes run's lock on a connection beside the open connection and makes
// sure no run of the other kind holds its lock. False, with *error naming
// the run in the way (or why the server could not tell) and saying that
// nothing was done, and lock left free.
bool takeCallDataLock(CallDataRun run, const QString& connection, RunLock* lock, QString* error);

} // namespace Reports
