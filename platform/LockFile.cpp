#include "platform/LockFile.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace LockFile {

namespace {

// How often an open begins again when the file was replaced meanwhile.
constexpr int ReplaceTries = 10;

bool openToOthers(const struct stat& file)
{
    return file.st_uid != ::geteuid() || (file.st_mode & 0066) != 0;
}

// Whether a process holds an exclusive lock on the file open as fd.
bool heldExclusively(int fd)
{
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    ::flock(fd, LOCK_UN);
    return false;
}

// Puts a new empty 0600 file in place of the one open as fd, while path
// still names that one; empty, or why not. A lock taken on the old file
// meanwhile excludes no one: lockers check stillAt once they hold it.
QString replace(int fd, const QString& path)
{
    QByteArray name = QFile::encodeName(path) + ".XXXXXX";
    const int made = ::mkostemp(name.data(), O_CLOEXEC);
    if (made < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::fchmod(made, 0600);
    ::close(made);
    // Another open replaced it first: its new file stays.
    if (!stillAt(fd, path)) {
        ::unlink(name.constData());
        return {};
    }
    if (::rename(name.constData(), QFile::encodeName(path).constData()) != 0) {
        const int code = errno;
        ::unlink(name.constData());
        return QString::fromLocal8Bit(std::strerror(code));
    }
    return {};
}

// The first flock the kernel lists as held on the file.
Listed listed(const struct stat& file)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiting request has "->" after the number.
    const QByteArray id = QByteArray::number(major(file.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(minor(file.st_dev), 16).rightJustified(2, '0') + ':' + QByteArray::number(quint64(file.st_ino));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields.at(1) == "FLOCK" && fields.at(5) == id)
            return {fields.at(4).toLongLong(), fields.at(3) == "WRITE"};
    }
    return {};
}

RegularFile::Opened failed(int code, const QString& why)
{
    RegularFile::Opened opened;
    opened.code = code;
    opened.why = why;
    return opened;
}

} // namespace

RegularFile::Opened open(const QString& path, int flags)
{
    for (int tries = 0; tries < ReplaceTries; ++tries) {
        const RegularFile::Opened opened = RegularFile::open(path, flags, RegularFile::Links::Refuse, 0600);
        if (!opened.ok())
            return opened;
        struct stat file { };
        if (::fstat(opened.fd, &file) != 0) {
            const int code = errno;
            ::close(opened.fd);
            return failed(code, QString::fromLocal8Bit(std::strerror(code)));
        }
        if (!openToOthers(file) || heldExclusively(opened.fd))
            return opened;
        const QString why = replace(opened.fd, path);
        ::close(opened.fd);
        if (!why.isEmpty())
            return failed(EACCES, QStringLiteral("other users may open it, and it cannot be replaced by a file for "
                                                 "its owner alone: %1")
                                      .arg(why));
    }
    return failed(EAGAIN, QStringLiteral("it keeps being replaced"));
}

bool stillAt(int fd, const QString& path)
{
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

Listed holder(int fd)
{
    struct stat file { };
    return ::fstat(fd, &file) == 0 ? listed(file) : Listed{};
}

std::optional<Listed> holder(const QString& path)
{
    struct stat file { };
    if (::lstat(QFile::encodeName(path).constData(), &file) != 0)
        return std::nullopt;
    return listed(file);
}

} // namespace LockFile
