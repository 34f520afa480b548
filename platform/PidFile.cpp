#include "platform/PidFile.h"

#include "platform/RegularFile.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a start waits out others' looks at the file (each drops its
// shared lock at once); only a program that keeps looking holds it longer.
constexpr qint64 LooksLimitMs = 2000;
constexpr useconds_t LookStepUs = 2000;
// How often a start opens the file anew when its holder removed it meanwhile.
constexpr int ReopenTries = 20;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The pid written in the file; 0 when none is.
qint64 readPid(int fd)
{
    char text[32];
    const ssize_t length = ::pread(fd, text, sizeof text, 0);
    if (length <= 0)
        return 0;
    bool ok = false;
    const qint64 pid = QByteArray(text, length).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

// Whether path itself (not a link put in its place) still names the file
// open as fd: a holder that ended removed it, and a start that locked the
// removed file must open the new one.
bool stillAtPath(int fd, const QByteArray& path)
{
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.constData(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

// The pid file is never followed through a link, which would have a start
// write its pid over the link's target.
RegularFile::Opened openPidFile(const QString& path, int flags)
{
    return RegularFile::open(path, flags, RegularFile::Links::Refuse, 0644);
}

enum class Lock {
    Taken,
    HeldElsewhere,
    Failed
};

// The exclusive lock, waiting out looks (shared locks) but not another
// holder (an exclusive one).
Lock lockExclusive(int fd, int* code)
{
    const QDeadlineTimer deadline(LooksLimitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return Lock::Taken;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            *code = errno;
            return Lock::Failed;
        }
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                return Lock::HeldElsewhere;
            if (errno != EINTR) {
                *code = errno;
                return Lock::Failed;
            }
        }
        ::flock(fd, LOCK_UN);
        if (deadline.hasExpired()) {
            *code = EWOULDBLOCK;
            return Lock::Failed;
        }
        ::usleep(LookStepUs);
    }
}

} // namespace

PidFile::Claim PidFile::hold(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    Claim claim;
    for (int tries = 0; tries < ReopenTries; ++tries) {
        const RegularFile::Opened opened = openPidFile(path, O_RDWR | O_CREAT);
        if (!opened.ok()) {
            claim.error = QStringLiteral("The pid file %1 cannot be written: %2").arg(path, opened.why);
            return claim;
        }
        const int fd = opened.fd;
        int code = 0;
        const Lock lock = lockExclusive(fd, &code);
        if (lock == Lock::HeldElsewhere) {
            claim.holder = readPid(fd);
            if (claim.holder == 0)
                claim.holder = -1;
            ::close(fd);
            return claim;
        }
        if (lock == Lock::Failed) {
            ::close(fd);
            claim.error = QStringLiteral("The pid file %1 cannot be locked: %2").arg(path, systemError(code));
            return claim;
        }
        if (!stillAtPath(fd, name)) {
            ::close(fd);
            continue;
        }
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size()) {
            code = errno;
            ::close(fd);
            claim.error = QStringLiteral("The pid file %1 cannot be written: %2").arg(path, systemError(code));
            return claim;
        }
        claim.file.reset(new PidFile(path, fd));
        return claim;
    }
    claim.error = QStringLiteral("The pid file %1 keeps being replaced.").arg(path);
    return claim;
}

PidFile::Holder PidFile::holder(const QString& path)
{
    Holder holder;
    const RegularFile::Opened opened = openPidFile(path, O_RDONLY);
    if (!opened.ok()) {
        if (opened.code != ENOENT)
            holder.error = QStringLiteral("The pid file %1 cannot be read: %2").arg(path, opened.why);
        return holder;
    }
    const int fd = opened.fd;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
    } else if (errno == EWOULDBLOCK) {
        holder.held = true;
        holder.pid = readPid(fd);
    } else {
        holder.error = QStringLiteral("The pid file %1 cannot be locked: %2").arg(path, systemError(errno));
    }
    ::close(fd);
    return holder;
}

QString PidFile::writeProblem(const QString& path)
{
    const RegularFile::Opened opened = openPidFile(path, O_RDWR | O_CREAT);
    if (!opened.ok())
        return QStringLiteral("The pid file %1 cannot be written: %2").arg(path, opened.why);
    ::close(opened.fd);
    return {};
}

PidFile::~PidFile()
{
    const QByteArray name = QFile::encodeName(m_path);
    if (stillAtPath(m_fd, name))
        ::unlink(name.constData());
    ::close(m_fd);
}
