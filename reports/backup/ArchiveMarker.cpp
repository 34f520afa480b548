/*
 * Keeps track of archive files whose calls are not yet deleted, as a marker file beside each
 * archive plus a "|"-separated list of archive paths in the settings. write puts the marker on
 * disk first and only then registers the path; remove undoes both. pending walks the registered
 * paths, drops any whose marker is gone, reads the rest, and stops at the first marker it refuses,
 * using refusal's text.
 */
#include "reports/backup/ArchiveMarker.h"

#include "platform/RestrictedFile.h"
#include "platform/WriteError.h"
#include "shared/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace Reports {

namespace ArchiveMarker {

namespace {

const QString FirstLine = QStringLiteral("Orvane archive marker");
const QChar Separator = QLatin1Char('|');

QStringList registered()
{
    // SkipEmptyParts makes an empty or unset setting give an empty list rather than one empty
    // path.
    return Settings::text(Setting::PendingArchives).split(Separator, Qt::SkipEmptyParts);
}

bool setRegistered(const QStringList& archives)
{
    // Settings::write reports success as 0; any other value counts as a failed write here.
    return Settings::write(Setting::PendingArchives, archives.join(Separator)) == 0;
}

QByteArray withoutLineEnd(QByteArray line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    return line;
}

} // namespace

QString markerPath(const QString& archivePath)
{
    return archivePath + QStringLiteral(".pending");
}

bool write(const QString& archivePath, const QList<qint64>& ids, QString* error)
{
    const QString path = markerPath(archivePath);
    const auto failed = [&](const QString& why) {
        *error = QStringLiteral("The archive's marker %1 cannot be written: %2")
                     .arg(QDir::toNativeSeparators(path), why);
        return false;
    };
    // The path is stored in the settings joined by "|", so a path holding it would split into two
    // wrong entries on the next read.
    if (archivePath.contains(Separator))
        return failed(QStringLiteral("the archive's path holds \"|\""));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !RestrictedFile::makePrivate(file))
        return failed(file.errorString());
    // Layout read back by pending(): the first line, the archive path, then one call ID per line,
    // each ending in "\n".
    QByteArray text = FirstLine.toUtf8() + '\n' + archivePath.toUtf8() + '\n';
    for (const qint64 id : ids)
        text += QByteArray::number(id) + '\n';
    file.write(text);
    QString why;
    // The marker exists on disk only once the save commits, so a failure here leaves no partial
    // marker behind.
    if (!commitWritten(file, &why))
        return failed(why);
    // Registering the same path twice adds it once.
    QStringList archives = registered();
    if (!archives.contains(archivePath))
        archives.append(archivePath);
    if (!setRegistered(archives)) {
        // A marker that is not registered would never be found, so it is taken away again.
        QFile::remove(path);
        return failed(QStringLiteral("the settings cannot be written"));
    }
    return true;
}

void remove(const QString& archivePath)
{
    QFile::remove(markerPath(archivePath));
    QStringList archives = registered();
    // The settings are rewritten only when the path was listed.
    if (archives.removeAll(archivePath) > 0)
        setRegistered(archives);
}

QString refusal(const QString& archivePath, const QString& why)
{
    return QStringLiteral("The archive marker %1 of the archive file %2 is not trusted: %3. No call was removed from "
                          "the call data. Once the archive file is checked, remove the marker and archive again.")
        .arg(QDir::toNativeSeparators(markerPath(archivePath)), QDir::toNativeSeparators(archivePath), why);
}

bool pending(QList<Pending>* archives, QString* error)
{
    archives->clear();
    for (const QString& archivePath : registered()) {
        const QString path = markerPath(archivePath);
        // exists() follows links, so a link whose target is gone counts as still there and goes on
        // to the ownership check instead of being dropped.
        if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) {
            remove(archivePath);
            continue;
        }
        // It decides which calls are deleted: only the user's own, unlinked file.
        QFile file(path);
        QString why;
        if (!RestrictedFile::openOwnedForReading(file, &why)) {
            *error = refusal(archivePath, why);
            return false;
        }
        Pending entry{archivePath, {}};
        bool valid = file.readLine().trimmed() == FirstLine.toUtf8()
            && QString::fromUtf8(withoutLineEnd(file.readLine())) == archivePath;
        while (valid && !file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            // A blank or non-numeric line clears valid and ends the loop; entries already appended
            // to archives stay in it when false is returned.
            entry.ids.append(line.toLongLong(&valid));
        }
        if (!valid) {
            *error = refusal(archivePath, QStringLiteral("it is not a marker written by an archive run"));
            return false;
        }
        archives->append(entry);
    }
    return true;
}

} // namespace ArchiveMarker

} // namespace Reports
