#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

Opened failed(int code, const QString& why)
{
    Opened opened;
    opened.code = code;
    opened.why = why;
    return opened;
}

} // namespace

Opened open(const QString& path, int flags, Links links, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
    int all = flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (links != Links::Follow)
        all |= O_NOFOLLOW;
    int fd;
    do {
        fd = ::open(name.constData(), all, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int code = errno;
        struct stat named { };
        if (code == ELOOP && links != Links::Follow && ::lstat(name.constData(), &named) == 0 && S_ISLNK(named.st_mode))
            return failed(code, QStringLiteral("it is a symbolic link, which is not followed"));
        // A FIFO opened for writing without a reader; a folder opened for writing.
        if (code == ENXIO || code == EISDIR)
            return failed(code, QStringLiteral("it is not a regular file"));
        return failed(code, QString::fromLocal8Bit(std::strerror(code)));
    }
    struct stat opened { };
    if (::fstat(fd, &opened) != 0) {
        const int code = errno;
        ::close(fd);
        return failed(code, QString::fromLocal8Bit(std::strerror(code)));
    }
    if (!S_ISREG(opened.st_mode)) {
        ::close(fd);
        return failed(EINVAL, QStringLiteral("it is not a regular file"));
    }
    if (links == Links::RefuseAny && opened.st_nlink > 1) {
        ::close(fd);
        return failed(EMLINK, QStringLiteral("it has more than one link (a hard link), which is not written to"));
    }
    // Reads and writes of a regular file wait as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Opened result;
    result.fd = fd;
    return result;
}

} // namespace RegularFile
