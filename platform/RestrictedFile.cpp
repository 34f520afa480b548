/*
 * Keeps files at no more than owner read-write plus group read, or owner-only for private ones,
 * and opens the user's own files for reading only after checking them. open and narrow both end in
 * narrowHandle, which works on the descriptor, so the file that was opened is the one whose mode
 * changes. Mode bits are only ever cleared, never added.
 */
#include "platform/RestrictedFile.h"

#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RestrictedFile {

namespace {

constexpr mode_t Allowed = 0640;

constexpr QFileDevice::Permissions NewFilePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;

void narrowHandle(int fd)
{
    struct stat status { };
    // Masking with 07777 counts setuid, setgid and sticky bits as extra too; 0664 becomes 0640,
    // and 0600 has no extra bits, so it is left alone.
    if (::fstat(fd, &status) == 0 && (status.st_mode & 07777 & ~Allowed) != 0)
        ::fchmod(fd, status.st_mode & Allowed);
}

} // namespace

bool open(QFile& file, QIODevice::OpenMode mode)
{
    if (!file.open(mode, NewFilePermissions))
        return false;
    narrowHandle(file.handle());
    return true;
}

void narrow(const QString& path)
{
    // A link in its place is not followed: only the file itself is narrowed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    narrowHandle(fd);
    ::close(fd);
}

bool makePrivate(QFileDevice& file)
{
    const int fd = file.handle();
    return fd >= 0 && ::fchmod(fd, 0600) == 0;
}

bool openOwnedForReading(QFile& file, QString* why)
{
    // Checking the descriptor rather than the path means a file swapped in after the open cannot
    // pass the checks.
    const RegularFile::Opened opened = RegularFile::open(file.fileName(), O_RDONLY, RegularFile::Links::Refuse);
    if (!opened.ok()) {
        *why = opened.why;
        return false;
    }
    struct stat status { };
    if (::fstat(opened.fd, &status) != 0)
        *why = QString::fromLocal8Bit(std::strerror(errno));
    else if (status.st_uid != ::geteuid())
        *why = QStringLiteral("it belongs to another user");
    else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        *why = QStringLiteral("others than its owner may write it");
    else if (file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    else
        *why = file.errorString();
    ::close(opened.fd);
    return false;
}

} // namespace RestrictedFile
