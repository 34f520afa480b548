/*
 * Finds or makes a work folder private to the user and checks it with lstat: it must be a real
 * directory, owned by the effective user, with mode 0700. Run folders inside it are made with
 * mkdtemp, after older ones are cleared. A mutex-guarded set of held paths is shared by hold,
 * release and clearOldRuns, so a folder a viewer holds is skipped by any clearing. Both sides
 * store and compare absolute paths.
 */
#include "reports/common/WorkFolder.h"

#include "platform/WriteError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Reports {

namespace {

const QString RunPrefix = QStringLiteral("run-");

// A function-local static is built on first use and guards every access to the held set.
QMutex& heldLock()
{
    static QMutex mutex;
    return mutex;
}

QSet<QString>& held()
{
    static QSet<QString> folders;
    return folders;
}

QString systemError()
{
    // This reads errno, so it must be called straight after the failing system call, before
    // anything else can overwrite errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString baseFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QStringLiteral("orvane"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("orvane"));
}

// Makes the folders above folder that are missing, each with mode 0700 (as
// the cache folder's own convention asks). False, with errno set, when one
// cannot be made.
bool makeParents(const QString& folder)
{
    const QString parent = QFileInfo(folder).absolutePath();
    // The recursion stops at the first ancestor that exists, or at the root, whose absolute path
    // is itself. For example, with /home/u/.cache missing, the call for /home/u/.cache/orvane
    // recurses to /home/u, finds it, and then makes .cache. The folder itself is not made here.
    if (parent == folder || QFileInfo::exists(parent))
        return true;
    if (!makeParents(parent))
        return false;
    // EEXIST counts as success, because another process may make the same parent in between.
    return ::mkdir(QFile::encodeName(parent).constData(), 0700) == 0 || errno == EEXIST;
}

// Run folders are named run-<pid>-<time>-<random>: the pid tells this
// program's own from another's.
QString ownPrefix()
{
    // For pid 4321 this gives "run-4321-".
    return RunPrefix + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-');
}

void clearOldRuns(const QString& folder)
{
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    // With NoSymLinks, a link named run-* is neither followed nor removed.
    const QFileInfoList runs = QDir(folder).entryInfoList({RunPrefix + QLatin1Char('*')},
                                                          QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    // The lock is held for the whole loop, so hold cannot add a folder between the check and the
    // removal.
    QMutexLocker lock(&heldLock());
    for (const QFileInfo& run : runs) {
        if (held().contains(run.absoluteFilePath()))
            continue;
        // Folders with this process's own pid are removed whatever their age; other folders are
        // removed only when last modified more than a day ago in UTC.
        if (run.fileName().startsWith(ownPrefix()) || run.lastModified().toUTC() < dayAgo)
            QDir(run.absoluteFilePath()).removeRecursively();
    }
}

} // namespace

std::optional<QString> WorkFolder::privateFolder(QString* error)
{
    const QString folder = baseFolder();
    const QByteArray path = QFile::encodeName(folder);
    // A run from cron has no XDG_RUNTIME_DIR, and a service account may have
    // no cache folder yet: the missing parents are made for the user alone.
    if (!makeParents(folder)) {
        *error = QStringLiteral("The work folder %1 cannot be created: %2").arg(folder, systemError());
        return std::nullopt;
    }
    // EEXIST is accepted here; the lstat checks below decide whether the existing entry can be
    // used.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("The work folder %1 cannot be created: %2").arg(folder, systemError());
        return std::nullopt;
    }
    struct stat info { };
    // lstat, unlike stat, reports a link itself rather than its target, so a link in the folder's
    // place is caught.
    if (::lstat(path.constData(), &info) != 0) {
        *error = QStringLiteral("The work folder %1 cannot be read: %2").arg(folder, systemError());
        return std::nullopt;
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) {
        *error = QStringLiteral("The work folder %1 is not a folder (it may be a link); it is not used.").arg(folder);
        return std::nullopt;
    }
    if (info.st_uid != ::geteuid()) {
        *error = QStringLiteral("The work folder %1 belongs to another user; it is not used.").arg(folder);
        return std::nullopt;
    }
    // The 07777 mask includes the setuid, setgid and sticky bits, so any of them also forces the
    // chmod; 0755, for example, becomes 0700.
    if ((info.st_mode & 07777) != 0700 && ::chmod(path.constData(), 0700) != 0) {
        *error = QStringLiteral("The work folder %1 cannot be made private: %2").arg(folder, systemError());
        return std::nullopt;
    }
    return folder;
}

std::optional<QString> WorkFolder::newRunFolder(QString* error)
{
    const auto folder = privateFolder(error);
    if (!folder)
        return std::nullopt;
    clearOldRuns(*folder);
    // The name takes the form run-<pid>-<milliseconds>-XXXXXX, and mkdtemp replaces the six X's in
    // place and creates the folder with mode 0700.
    const QString name = ownPrefix() + QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral("-XXXXXX");
    QByteArray pattern = QFile::encodeName(QDir(*folder).filePath(name));
    if (!::mkdtemp(pattern.data())) {
        *error = QStringLiteral("A work folder cannot be created in %1: %2").arg(*folder, systemError());
        return std::nullopt;
    }
    // After mkdtemp, pattern holds the real folder name.
    return QFile::decodeName(pattern);
}

void WorkFolder::hold(const QString& runFolder)
{
    QMutexLocker lock(&heldLock());
    // The path is stored absolute, the same form clearOldRuns compares against.
    held().insert(QFileInfo(runFolder).absoluteFilePath());
}

void WorkFolder::release(const QString& runFolder)
{
    QMutexLocker lock(&heldLock());
    held().remove(QFileInfo(runFolder).absoluteFilePath());
}

bool WorkFolder::createFile(QFile& file, const QString& runFolder, const QString& name, QString* error)
{
    // NewOnly creates with O_EXCL, which also refuses a link in the name's place.
    file.setFileName(QDir(runFolder).filePath(name));
    // Existing files are refused, and the file is created readable and writable by the owner only.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *error = QStringLiteral("The work file %1 cannot be created: %2").arg(file.fileName(), writeError(file));
        return false;
    }
    return true;
}

} // namespace Reports
