/*
 * Packs files from a root folder into a zip archive through libzip. ZipFiles checks every name
 * with memberPath and confirms that each is a file under rootFolder before the archive is opened.
 * It then adds each file as a file source under its stored path, replacing a member of the same
 * name, and sets deflate at level 9. Nothing reaches the disk before zip_close, and each failure
 * before that ends in zip_discard.
 */
#include "zip/modVBZip.h"

#include "zip/MemberName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

namespace {

// Deflate's top compression level, passed as the compression flags of each member.
const zip_uint32_t HighestLevel = 9;

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

} // namespace

ZipResult ZipFiles(const QString& archivePath, const QStringList& names, const QString& rootFolder,
                   int recursionMode)
{
    Q_UNUSED(recursionMode); // the names are plain files: nothing to recurse into
    // As in extraction, the last name is the spare: ["a.dat", ""] packs one file.
    const qsizetype count = names.isEmpty() ? 0 : names.size() - 1;
    if (count > MaxZipNames)
        return ZipResult::failure(QStringLiteral("%1 file names were given for the archive %2; at most %3 can be packed at once.")
                                      .arg(count)
                                      .arg(archivePath)
                                      .arg(MaxZipNames));
    // Unlike extraction, an empty list is a failure here.
    if (count == 0)
        return ZipResult::failure(QStringLiteral("No file names were given for the archive %1.").arg(archivePath));

    const auto failed = [&archivePath](const QString& name, const QString& why) {
        return ZipResult::failure(QStringLiteral("%1 cannot be packed into the archive %2: %3")
                                      .arg(name, archivePath, why));
    };

    // Every name is checked before the archive is touched.
    QStringList stored;
    for (qsizetype i = 0; i < count; ++i) {
        QString why;
        const std::optional<QString> path = memberPath(names.at(i), &why);
        if (!path)
            return failed(names.at(i), why);
        // A missing file fails here with a clear message before the archive is opened.
        if (!QFileInfo(QDir(rootFolder).filePath(*path)).isFile())
            return failed(names.at(i), QStringLiteral("there is no such file in %1").arg(rootFolder));
        stored.append(*path);
    }

    // An empty file holds no archive yet (libzip refuses it): it is written as
    // a new one and keeps its mode, so a caller can make it first with the
    // mode the archive needs.
    const QFileInfo existing(archivePath);
    // A zero-byte file is opened with ZIP_TRUNCATE; a missing file is created and a nonempty
    // archive is opened as it is, keeping its members.
    const int truncate = existing.isFile() && existing.size() == 0 ? ZIP_TRUNCATE : 0;
    int openError = 0;
    zip_t* archive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | truncate, &openError);
    if (!archive)
        return ZipResult::failure(QStringLiteral("The archive %1 cannot be opened: %2")
                                      .arg(archivePath, zipErrorText(openError)));
    // The error text is read before discarding, since it lives in the handle that zip_discard
    // frees.
    const auto abandon = [archive, &failed](const QString& name) {
        const QString why = QString::fromUtf8(zip_error_strerror(zip_get_error(archive)));
        zip_discard(archive);
        return failed(name, why);
    };
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray file = QFile::encodeName(QDir(rootFolder).filePath(stored.at(i)));
        // Start 0 and length 0 take the whole file.
        zip_source_t* source = zip_source_file(archive, file.constData(), 0, 0);
        if (!source)
            return abandon(names.at(i));
        const zip_int64_t index = zip_file_add(archive, stored.at(i).toUtf8().constData(), source,
                                               ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The add failed, so the archive does not own the source and it must be freed here.
            zip_source_free(source);
            return abandon(names.at(i));
        }
        // A source that was added belongs to the archive, so discarding the archive in abandon
        // also releases it.
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, HighestLevel) != 0)
            return abandon(names.at(i));
    }
    // libzip writes a temporary file beside the archive and renames it.
    if (zip_close(archive) != 0) {
        // The handle is still open after a failed zip_close, so its error text can be read and it
        // must still be discarded.
        const QString why = QString::fromUtf8(zip_error_strerror(zip_get_error(archive)));
        zip_discard(archive);
        return ZipResult::failure(QStringLiteral("The archive %1 cannot be written: %2").arg(archivePath, why));
    }
    return ZipResult::success();
}
