#pragma once

#include <QString>

#include <cerrno>
#include <sys/types.h>

// Opening a file in whose place a hostile local user may have put something
// else: a FIFO or a device (whose open or read would wait for ever), a
// folder, a symbolic link (which would send a write to another file), or a
// hard link to another user's file (whose mode and contents a write changes).
// The open never waits, and gives a descriptor only for a regular file.
//
//   const RegularFile::Opened pid = RegularFile::open(path, O_RDWR | O_CREAT, RegularFile::Links::Refuse, 0644);
//   if (!pid.ok()) return fail(QStringLiteral("The pid file %1 cannot be written: %2").arg(path, pid.why));
namespace RegularFile {

enum class Links {
    Follow, // a link to a regular file is opened as that file
    Refuse, // a link in the file's place is refused, never followed
    // As Refuse, and a file that has another name (a hard link) is refused too:
    // for a file that is written or whose mode is set.
    RefuseAny,
};

struct Opened {
    int fd = -1;  // close-on-exec, in blocking mode; -1 when not opened
    int code = 0; // the system's error of a failed open (ENOENT: the file is missing)
    QString why;  // why it is not opened, to follow "cannot be read: "
    bool ok() const { return fd >= 0; }
    // Nothing is there: no such file, or a file where a folder of its path should be.
    bool missing() const { return code == ENOENT || code == ENOTDIR; }
};

// Opens path with flags (O_RDONLY, O_RDWR, O_CREAT, O_APPEND, ...); a file
// it creates gets mode (less the umask).
Opened open(const QString& path, int flags, Links links, mode_t mode = 0600);

} // namespace RegularFile
