#pragma once

#include <QString>

#include <sys/types.h>

// Folders the suite makes for its settings, logs and data. Every folder of a
// path that is missing is made with an exact mode, whatever the umask, and
// that mode is never writable by the group or by others: a folder anyone
// may write lets anyone replace the files in it. Folders that exist already
// are left as they are.
namespace Folders {

// Readable by everyone (settings other users' programs read, shared data).
inline constexpr mode_t Shared = 0755;
// The owner's alone.
inline constexpr mode_t Private = 0700;

// Makes path and every missing folder above it with mode (less any group or
// other write bit). False, with *error naming the folder and the system's
// reason, when a folder cannot be made or path is not a folder.
bool make(const QString& path, mode_t mode = Shared, QString* error = nullptr);

// Syncs the folder itself, so that the names made, renamed or removed in it
// so far stay as they are after a power loss. False, with errno and *error
// saying why, when it cannot.
bool sync(const QString& path, QString* error = nullptr);

} // namespace Folders
