#include "loaders/importer/ImporterFolders.h"

#include "platform/Ansi.h"
#include "platform/Folders.h"
#include "platform/RestrictedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Importer {

ImporterFolders::ImporterFolders(const QString& importerFolder)
{
    const QDir folder(QDir(importerFolder).absolutePath());
    m_inbox = folder.filePath(QStringLiteral("Inbox"));
    m_importing = folder.filePath(QStringLiteral("Importing"));
    m_archive = folder.filePath(QStringLiteral("Archive"));
    m_failed = folder.filePath(QStringLiteral("Failed"));
}

namespace {

// A folder entry's name as text: UTF-8 when it is, otherwise its
// Windows-1252 reading, which reads any bytes.
QString nameText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? Ansi::toUnicode(bytes) : text;
}

QByteArray pathBytes(const QString& folder, const QByteArray& name)
{
    return QFile::encodeName(folder) + '/' + name;
}

bool isRegularFile(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The bytes of the regular file of folder that csvFiles() lists as name;
// empty when there is none.
QByteArray entryBytes(const QString& folder, const QString& name)
{
    for (const QByteArray& bytes : {QFile::encodeName(name), Ansi::fromUnicode(name)}) {
        if (nameText(bytes) == name && isRegularFile(pathBytes(folder, bytes)))
            return bytes;
    }
    return {};
}

// One rename; never over a file that is there already.
bool renameNew(const QByteArray& from, const QString& to, QString* error)
{
    if (QFileInfo::exists(to)) {
        *error = QStringLiteral("Cannot move %1 to %2: a file of that name is there already")
                     .arg(QFile::decodeName(from), to);
        return false;
    }
    if (::rename(from.constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QStringLiteral("Cannot move %1 to %2: %3").arg(QFile::decodeName(from), to, qt_error_string(errno));
    return false;
}

QString storedBytesPath(const QString& path)
{
    return path + QStringLiteral(".stored");
}

QString pendingImportPath(const QString& path)
{
    return path + QStringLiteral(".import");
}

// Makes a move durable: the folders of both its ends are synced, so that
// after a power loss the file is where the move put it.
bool syncMove(const QString& fromFolder, const QString& toFolder, QString* error)
{
    return Folders::sync(toFolder, error) && (fromFolder == toFolder || Folders::sync(fromFolder, error));
}

// Makes a folder when it is missing, durably: its name synced in the folder above.
bool makeFolder(const QString& folder, QString* error)
{
    return QFileInfo(folder).isDir()
        || (Folders::make(folder, Folders::Shared, error) && Folders::sync(QFileInfo(folder).absolutePath(), error));
}

// Writes a small file whole under another name and renames it, so a crash
// never leaves half of it; durable once it returns true: the file synced,
// renamed, then its folder synced.
bool writeWhole(const QString& target, const QByteArray& bytes, QString* error)
{
    QFile file(target + QStringLiteral(".new"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush()) {
        const bool synced = ::fsync(file.handle()) == 0;
        const int code = errno;
        file.close();
        if (!synced)
            *error = qt_error_string(code);
        else if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
            *error = qt_error_string(errno);
        else
            return Folders::sync(QFileInfo(target).absolutePath(), error);
    } else {
        *error = file.errorString();
    }
    file.remove();
    return false;
}

} // namespace

QStringList ImporterFolders::csvFiles(const QString& folder)
{
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        // Links are left alone: a file is taken by renaming it, never followed.
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        const QString name = nameText(QByteArray(entry->d_name));
        if (name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
            names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = QString::compare(a, b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

QString ImporterFolders::take(const QString& name, QString* error)
{
    if (!makeFolder(m_importing, error))
        return {};
    const QString to = QDir(m_importing).filePath(name);
    if (QFileInfo::exists(to)) {
        *error = QStringLiteral("Cannot take %1: %2 already exists").arg(QDir(m_inbox).filePath(name), to);
        return {};
    }
    const QByteArray bytes = entryBytes(m_inbox, name);
    const QByteArray from = pathBytes(m_inbox, bytes);
    // The collector appends under this lock; links are never followed.
    const int fd = bytes.isEmpty() ? -1 : ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    int locked = -1;
    if (fd >= 0) {
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
    }
    if (locked != 0) {
        *error = QStringLiteral("Cannot lock %1: %2")
                     .arg(QDir(m_inbox).filePath(name), bytes.isEmpty() ? QStringLiteral("it is gone") : qt_error_string(errno));
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    // Notes without their file are left from an earlier one.
    QFile::remove(storedBytesPath(to));
    QFile::remove(pendingImportPath(to));
    // One rename on the same file system: the file leaves the inbox whole.
    const bool moved = renameNew(from, to, error);
    ::close(fd); // releases the lock
    // Durable before its import is committed: after a power loss, a file back
    // in the inbox would be taken and imported again.
    return moved && syncMove(m_inbox, m_importing, error) ? to : QString();
}

QString ImporterFolders::taken(const QString& name, QString* error)
{
    const QString path = QDir(m_importing).filePath(name);
    const QByteArray bytes = entryBytes(m_importing, name);
    if (bytes.isEmpty()) {
        *error = QStringLiteral("Cannot read %1: it is gone").arg(path);
        return {};
    }
    if (bytes == QFile::encodeName(name))
        return path;
    return renameNew(pathBytes(m_importing, bytes), path, error) && Folders::sync(m_importing, error) ? path
                                                                                                      : QString();
}

bool ImporterFolders::openForWriting(const QFile& file)
{
    // A read lease is refused (EAGAIN) while any process has the file open
    // for writing; it is given back at once.
    if (::fcntl(file.handle(), F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(file.handle(), F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN;
}

qint64 ImporterFolders::storedBytes(const QString& path)
{
    QFile file(storedBytesPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 bytes = file.readAll().trimmed().toLongLong(&ok);
    return ok && bytes > 0 ? bytes : 0;
}

bool ImporterFolders::setStoredBytes(const QString& path, qint64 bytes, QString* error)
{
    QString why;
    if (writeWhole(storedBytesPath(path), QByteArray::number(bytes), &why))
        return true;
    *error = QStringLiteral("Cannot note how much of %1 is stored: %2").arg(path, why);
    return false;
}

void ImporterFolders::clearStoredBytes(const QString& path)
{
    QFile::remove(storedBytesPath(path));
}

// Four lines: the token, the session (which may hold blanks), the first
// byte and the end.
std::optional<PendingImport> ImporterFolders::pendingImport(const QString& path)
{
    QFile file(pendingImportPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    bool firstOk = false;
    bool endOk = false;
    PendingImport import;
    if (lines.size() >= 4) {
        import.token = QString::fromUtf8(lines[0]);
        import.session = QString::fromUtf8(lines[1]);
        import.first = lines[2].toLongLong(&firstOk);
        import.end = lines[3].toLongLong(&endOk);
    }
    if (!firstOk || !endOk || import.token.isEmpty() || import.session.isEmpty())
        return std::nullopt;
    return import;
}

bool ImporterFolders::setPendingImport(const QString& path, const PendingImport& import, QString* error)
{
    const QString text = QStringList{import.token, import.session, QString::number(import.first),
                                     QString::number(import.end)}
                             .join(QLatin1Char('\n'))
        + QLatin1Char('\n');
    QString why;
    if (writeWhole(pendingImportPath(path), text.toUtf8(), &why))
        return true;
    *error = QStringLiteral("Cannot note the import of %1: %2").arg(path, why);
    return false;
}

void ImporterFolders::clearPendingImport(const QString& path)
{
    QFile::remove(pendingImportPath(path));
}

namespace {

// Moves a file to a path by one rename; when a file is already there, the
// file is appended to it so that neither is lost (a day's file may be taken
// twice, before and after a run, and its second part joins the first).
// Durable once it returns true: the folders synced after the rename; the
// appended bytes synced before the file is removed, and its folder after.
bool moveOrAppend(const QString& path, const QString& to, QString* error)
{
    QFile source(path);
    const QString from = QFileInfo(path).absolutePath();
    QString why;
    if (!QFileInfo::exists(to)) {
        if (!source.rename(to)) {
            *error = QStringLiteral("Cannot move %1 to %2: %3").arg(path, to, source.errorString());
            return false;
        }
        RestrictedFile::narrow(to);
        if (syncMove(from, QFileInfo(to).absolutePath(), &why))
            return true;
        *error = QStringLiteral("Moved %1 to %2, but the move may not last: %3").arg(path, to, why);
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
    if (target.write(bytes) != bytes.size() || !target.flush() || ::fsync(target.handle()) != 0) {
        *error = QStringLiteral("Cannot add %1 to %2: %3")
                     .arg(path, to, target.error() != QFileDevice::NoError ? target.errorString() : qt_error_string(errno));
        target.resize(before);
        return false;
    }
    target.close();
    source.close();
    if (!source.remove()) {
        *error = QStringLiteral("Added %1 to %2 but cannot remove it: %3").arg(path, to, source.errorString());
        return false;
    }
    if (Folders::sync(from, &why))
        return true;
    *error = QStringLiteral("Added %1 to %2, but its removal may not last: %3").arg(path, to, why);
    return false;
}

} // namespace

bool ImporterFolders::store(const QString& path, const QString& folder, QString* error)
{
    if (!makeFolder(folder, error))
        return false;
    return moveOrAppend(path, QDir(folder).filePath(QFileInfo(path).fileName()), error);
}

bool ImporterFolders::markImported(const QString& path, QString* error)
{
    return moveOrAppend(path, path + QStringLiteral(".imported"), error);
}

} // namespace Importer
