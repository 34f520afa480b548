#pragma once

#include "platform/RegularFile.h"

#include <QString>

#include <optional>

// Files a program takes a kernel lock (flock) on to exclude others: a pid
// file, a service's lock file. Any process that can open such a file can
// lock it too, and hold it for ever, so the file is for its owner alone:
// made 0600, and one that other users can open (another owner, or read or
// write bits for the group or others, as earlier versions left them) is
// replaced by a new 0600 file. Changing its mode would not do: a descriptor
// opened before keeps its lock. A file that a process holds with an
// exclusive lock is left in place (the running program of an earlier
// version); the caller finds it held. As with RegularFile, a link in its
// place is never followed and anything but a regular file is refused.
//
//   const RegularFile::Opened lock = LockFile::open(path, O_RDONLY | O_CREAT);
//   if (!lock.ok()) return fail(QStringLiteral("The lock file %1 cannot be opened: %2").arg(path, lock.why));
namespace LockFile {

// Opens path with flags (O_CREAT to make it when missing).
RegularFile::Opened open(const QString& path, int flags);

// Whether path itself (not a link or another file put in its place) still
// names the file open as fd: a lock taken on a file that was removed or
// replaced meanwhile excludes no one.
bool stillAt(int fd, const QString& path);

// A lock the kernel lists (/proc/locks) on a file.
struct Listed {
    qint64 pid = 0; // the process that took it; 0 when none is listed
    bool exclusive = false;
};

// The lock held on the file open as fd.
Listed holder(int fd);

// The lock held on the file at path (never followed through a link), for a
// file this user cannot open; nothing when path cannot be looked at.
std::optional<Listed> holder(const QString& path);

} // namespace LockFile
