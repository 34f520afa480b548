#include "loaders/importer/ImporterFolders.h"

#include "platform/RestrictedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ImporterFolders::ImporterFolders(const QString& importerFolder)
{
    const QDir folder(QDir(importerFolder).absolutePath());
    m_inbox = folder.filePath(QStringLiteral("Inbox"));
    m_importing = folder.filePath(QStringLiteral("Importing"));
    m_archive = folder.filePath(QStringLiteral("Archive"));
    m_failed = folder.filePath(QStringLiteral("Failed"));
}

QStringList ImporterFolders::csvFiles(const QString& folder)
{
    // Links are left alone: a file is taken by renaming it, never followed.
    return QDir(folder).entryList({QStringLiteral("*.csv")},
                                  QDir::Files | QDir::NoSymLinks | QDir::Hidden,
                                  QDir::Name | QDir::IgnoreCase);
}

QString ImporterFolders::take(const QString& name, QString* error)
{
    if (!QDir().mkpath(m_importing)) {
        *error = QStringLiteral("Cannot create the folder %1").arg(m_importing);
        return {};
    }
    const QString from = QDir(m_inbox).filePath(name);
    const QString to = QDir(m_importing).filePath(name);
    if (QFileInfo::exists(to)) {
        *error = QStringLiteral("Cannot take %1: %2 already exists").arg(from, to);
        return {};
    }
    // The collector appends under this lock; links are never followed.
    const int fd = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    int locked = -1;
    if (fd >= 0) {
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
    }
    if (locked != 0) {
        *error = QStringLiteral("Cannot lock %1: %2").arg(from, qt_error_string(errno));
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    // One rename on the same file system: the file leaves the inbox whole.
    QFile file(from);
    const bool moved = file.rename(to);
    ::close(fd); // releases the lock
    if (!moved) {
        *error = QStringLiteral("Cannot move %1 to %2: %3").arg(from, to, file.errorString());
        return {};
    }
    return to;
}

namespace {

// Moves a file to a path by one rename; when a file is already there, the
// file is appended to it so that neither is lost (a day's file may be taken
// twice, before and after a run, and its second part joins the first).
bool moveOrAppend(const QString& path, const QString& to, QString* error)
{
    QFile source(path);
    if (!QFileInfo::exists(to)) {
        if (source.rename(to)) {
            RestrictedFile::narrow(to);
            return true;
        }
        *error = QStringLiteral("Cannot move %1 to %2: %3").arg(path, to, source.errorString());
        return false;
    }
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly) || !RestrictedFile::open(target, QIODevice::WriteOnly | QIODevice::Append)) {
        *error = QStringLiteral("Cannot add %1 to %2: %3")
                     .arg(path, to, source.isOpen() ? target.errorString() : source.errorString());
        return false;
    }
    const qint64 before = target.size();
    const QByteArray bytes = source.readAll();
    if (target.write(bytes) != bytes.size() || !target.flush()) {
        *error = QStringLiteral("Cannot add %1 to %2: %3").arg(path, to, target.errorString());
        target.resize(before);
        return false;
    }
    target.close();
    source.close();
    if (!source.remove()) {
        *error = QStringLiteral("Added %1 to %2 but cannot remove it: %3").arg(path, to, source.errorString());
        return false;
    }
    return true;
}

} // namespace

bool ImporterFolders::store(const QString& path, const QString& folder, QString* error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("Cannot create the folder %1").arg(folder);
        return false;
    }
    return moveOrAppend(path, QDir(folder).filePath(QFileInfo(path).fileName()), error);
}

bool ImporterFolders::markImported(const QString& path, QString* error)
{
    return moveOrAppend(path, path + QStringLiteral(".imported"), error);
}
