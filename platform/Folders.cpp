/*
 * Creates folder chains with an exact mode that never grants write access to the group or others,
 * and flushes a folder's directory entries to disk. make first walks up from the target to the
 * nearest existing folder, then creates and chmods each missing one from the top down. Both
 * functions report failures through an optional error string built from strerror.
 */
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Folders {

namespace {

bool isFolder(const QByteArray& path)
{
    struct stat status { };
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool fail(QString* error, const QString& folder, int code)
{
    if (error)
        *error = QStringLiteral("The folder %1 cannot be made: %2").arg(folder, QString::fromLocal8Bit(std::strerror(code)));
    return false;
}

} // namespace

bool make(const QString& path, mode_t mode, QString* error)
{
    // The group and other write bits are always removed, so asking for 0777 gives 0755.
    mode &= ~mode_t(S_IWGRP | S_IWOTH);
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // The folders from the top down; only the missing ones are made.
    QStringList chain;
    // Example: for /a/b/c with only /a present, the chain becomes /a/b then /a/b/c.
    for (QString folder = clean; !isFolder(QFile::encodeName(folder));) {
        chain.prepend(folder);
        const QString above = QFileInfo(folder).path();
        // At the root, path() returns the same string, which ends the walk.
        if (above == folder)
            break;
        folder = above;
    }
    for (const QString& folder : std::as_const(chain)) {
        const QByteArray name = QFile::encodeName(folder);
        if (::mkdir(name.constData(), mode) != 0) {
            const int code = errno;
            if (code == EEXIST && isFolder(name))
                continue; // made meanwhile by someone else: theirs to set
            // EEXIST on something that is not a folder is reported as ENOTDIR, which names the
            // real problem.
            return fail(error, folder, code == EEXIST ? ENOTDIR : code);
        }
        // mkdir's mode passes through the umask; the folder gets this one exactly.
        if (::chmod(name.constData(), mode) != 0)
            return fail(error, folder, errno);
    }
    return true;
}

bool sync(const QString& path, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    // errno is saved before close can change it, then restored, so the caller sees why open or
    // fsync failed.
    const int code = errno;
    if (fd >= 0)
        ::close(fd);
    if (synced)
        return true;
    if (error)
        *error = QStringLiteral("The folder %1 cannot be synced: %2").arg(path, QString::fromLocal8Bit(std::strerror(code)));
    errno = code;
    return false;
}

} // namespace Folders
