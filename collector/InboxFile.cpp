#include "collector/InboxFile.h"

#include "platform/Ansi.h"
#include "platform/Folders.h"
#include "platform/RestrictedFile.h"
#include "shared/RawLine.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Collector {

namespace {

// The importer takes a file by renaming it out of the inbox while it holds
// the file's lock; a file opened before that no longer has the inbox name.
bool stillAtPath(const QFile& file)
{
    struct stat atPath { };
    struct stat opened { };
    return ::stat(QFile::encodeName(file.fileName()).constData(), &atPath) == 0
        && ::fstat(file.handle(), &opened) == 0
        && atPath.st_dev == opened.st_dev && atPath.st_ino == opened.st_ino;
}

} // namespace

InboxFile::InboxFile(const QString& collectorFolder)
    : m_folder(QDir::cleanPath(QDir(collectorFolder).absolutePath() + QStringLiteral("/../Importer/Inbox")))
{
}

QString InboxFile::fileName(const QDate& day)
{
    return Ansi::shortDate(day).replace(u'/', u'-') + QStringLiteral(".csv");
}

QByteArray InboxFile::line(const QString& record)
{
    return Ansi::fromUnicode(RawLine::withoutLineEnd(record)) + "\r\n";
}

QString InboxFile::path(const QDate& day) const
{
    return QDir(m_folder).filePath(fileName(day));
}

bool InboxFile::append(const QStringList& records, const QDate& day)
{
    if (!QDir(m_folder).exists()) {
        m_error = QStringLiteral("The inbox folder %1 does not exist").arg(m_folder);
        return false;
    }
    // Appends under the file's lock, to the file that still has the inbox
    // name: a record is never written into a file the importer has taken.
    QFile file(path(day));
    for (int attempt = 0;; ++attempt) {
        if (!RestrictedFile::open(file, QIODevice::WriteOnly | QIODevice::Append)) {
            m_error = QStringLiteral("Cannot open %1: %2").arg(file.fileName(), file.errorString());
            return false;
        }
        int locked;
        do
            locked = ::flock(file.handle(), LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            m_error = QStringLiteral("Cannot lock %1: %2").arg(file.fileName(), qt_error_string(errno));
            return false;
        }
        if (stillAtPath(file))
            break;
        file.close();
        // Each try follows a take by the importer; endless takes mean a fault.
        if (attempt == 100) {
            m_error = QStringLiteral("Cannot append to %1: the file keeps being replaced").arg(file.fileName());
            return false;
        }
    }
    const qint64 before = file.size();
    QByteArray bytes;
    for (const QString& record : records)
        bytes += line(record);
    bool written = file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        m_error = QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString());
    } else if (::fdatasync(file.handle()) != 0) {
        written = false;
        m_error = QStringLiteral("Cannot sync %1: %2").arg(file.fileName(), qt_error_string(errno));
    } else if (before == 0 && !Folders::sync(m_folder, &m_error)) {
        // A new file's name must last as long as its lines.
        written = false;
    }
    // A partial line would run into the next record's line; lines not on
    // disk are left to the spool.
    if (!written)
        file.resize(before);
    ::flock(file.handle(), LOCK_UN);
    return written;
}

} // namespace Collector
