#include "platform/PidFile.h"

#include "platform/LockFile.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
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

// The pid file is never followed through a link, which would have a start
// write its pid over the link's target, and is for its owner alone, so no
// other user can hold it (platform/LockFile.h).
RegularFile::Opened openPidFile(const QString& path, int flags)
{
    return LockFile::open(path, flags);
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
            const qint64 looker = code == EWOULDBLOCK ? LockFile::holder(fd).pid : 0;
            ::close(fd);
            const QString why = looker > 0 ? QStringLiteral("process %1 keeps a shared lock on it").arg(looker)
                                           : systemError(code);
            claim.error = QStringLiteral("The pid file %1 cannot be locked: %2").arg(path, why);
            return claim;
        }
        // A holder that ended removed it, and a start that locked the
        // removed file must open the new one.
        if (!LockFile::stillAt(fd, path)) {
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
    // A look only reads, and replaces nothing: it may be another user's.
    const RegularFile::Opened opened = RegularFile::open(path, O_RDONLY, RegularFile::Links::Refuse);
    if (!opened.ok()) {
        // Another user's file, for its owner alone: the kernel's list of locks
        // tells its holder.
        const std::optional<LockFile::Listed> listed = opened.code == EACCES ? LockFile::holder(path) : std::nullopt;
        if (listed) {
            holder.held = listed->exclusive;
            holder.pid = listed->exclusive ? listed->pid : 0;
        } else if (opened.code != ENOENT) {
            holder.error = QStringLiteral("The pid file %1 cannot be read: %2").arg(path, opened.why);
        }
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
    if (LockFile::stillAt(m_fd, m_path))
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}
