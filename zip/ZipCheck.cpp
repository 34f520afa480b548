#include "zip/ZipCheck.h"

#include "zip/MemberName.h"

#include <QDir>
#include <QFile>

#include <zip.h>

#include <memory>

namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct MemberCloser {
    void operator()(zip_file_t* member) const { zip_fclose(member); }
};

QString libraryError(zip_t* archive)
{
    return QString::fromUtf8(zip_error_strerror(zip_get_error(archive)));
}

// Reads the member and the file side by side; the library checks the
// member's CRC once it has been read to its end.
bool sameBytes(zip_t* archive, zip_int64_t index, QFile& file, QString* why)
{
    std::unique_ptr<zip_file_t, MemberCloser> member(zip_fopen_index(archive, zip_uint64_t(index), 0));
    if (!member) {
        *why = libraryError(archive);
        return false;
    }
    constexpr qint64 Chunk = 64 * 1024;
    QByteArray stored(Chunk, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t got = zip_fread(member.get(), stored.data(), zip_uint64_t(Chunk));
        if (got < 0) {
            *why = QString::fromUtf8(zip_error_strerror(zip_file_get_error(member.get())));
            return false;
        }
        const QByteArray written = file.read(got == 0 ? 1 : got);
        if (got == 0) {
            if (!written.isEmpty())
                *why = QStringLiteral("the member is shorter than the file");
            return written.isEmpty();
        }
        if (written != QByteArray::fromRawData(stored.constData(), qsizetype(got))) {
            *why = QStringLiteral("the member's content differs from the file");
            return false;
        }
    }
}

} // namespace

ZipResult verifyMembers(const QString& archivePath, const QStringList& names, const QString& rootFolder)
{
    const qsizetype count = names.isEmpty() ? 0 : names.size() - 1;
    int openError = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const QString why = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return ZipResult::failure(QStringLiteral("The archive %1 cannot be read: %2").arg(archivePath, why));
    }
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    if (entries != count)
        return ZipResult::failure(QStringLiteral("The archive %1 holds %2 members where %3 were packed.")
                                      .arg(archivePath)
                                      .arg(entries)
                                      .arg(count));
    for (qsizetype i = 0; i < count; ++i) {
        const auto failed = [&](const QString& why) {
            return ZipResult::failure(QStringLiteral("The member %1 of the archive %2 is not right: %3")
                                          .arg(names.at(i), archivePath, why));
        };
        QString why;
        const std::optional<QString> stored = memberPath(names.at(i), &why);
        if (!stored)
            return failed(why);
        const zip_int64_t index = zip_name_locate(archive.get(), stored->toUtf8().constData(), ZIP_FL_ENC_UTF_8);
        if (index < 0)
            return failed(QStringLiteral("it is missing"));
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), zip_uint64_t(index), 0, &stat) != 0)
            return failed(libraryError(archive.get()));
        QFile file(QDir(rootFolder).filePath(*stored));
        if (!file.open(QIODevice::ReadOnly))
            return failed(QStringLiteral("the file cannot be read: %1").arg(file.errorString()));
        if (!(stat.valid & ZIP_STAT_SIZE) || qint64(stat.size) != file.size())
            return failed(QStringLiteral("it holds %1 bytes, the file %2").arg(qint64(stat.size)).arg(file.size()));
        if (!sameBytes(archive.get(), index, file, &why))
            return failed(why);
    }
    return ZipResult::success();
}
