#include "zip/ZipCheck.h"

#include "zip/MemberName.h"

#include <QFile>

#include <zip.h>
#include <zlib.h>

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

// Reads the member to its end, which makes the library check its CRC.
bool readsWhole(zip_t* archive, zip_int64_t index, QString* why)
{
    std::unique_ptr<zip_file_t, MemberCloser> member(zip_fopen_index(archive, zip_uint64_t(index), 0));
    if (!member) {
        *why = libraryError(archive);
        return false;
    }
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(member.get(), buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            *why = QString::fromUtf8(zip_error_strerror(zip_file_get_error(member.get())));
            return false;
        }
    }
}

} // namespace

void PackedFile::add(const QByteArray& bytes)
{
    crc = quint32(::crc32(uLong(crc), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
    size += bytes.size();
}

ZipResult verifyMembers(const QString& archivePath, const QList<PackedFile>& files)
{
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
    if (entries != files.size())
        return ZipResult::failure(QStringLiteral("The archive %1 holds %2 members where %3 were packed.")
                                      .arg(archivePath)
                                      .arg(entries)
                                      .arg(files.size()));
    for (const PackedFile& file : files) {
        const auto failed = [&](const QString& why) {
            return ZipResult::failure(
                QStringLiteral("The member %1 of the archive %2 is not right: %3").arg(file.name, archivePath, why));
        };
        QString why;
        const std::optional<QString> stored = memberPath(file.name, &why);
        if (!stored)
            return failed(why);
        const zip_int64_t index = zip_name_locate(archive.get(), stored->toUtf8().constData(), ZIP_FL_ENC_UTF_8);
        if (index < 0)
            return failed(QStringLiteral("it is missing"));
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), zip_uint64_t(index), 0, &stat) != 0)
            return failed(libraryError(archive.get()));
        if (!(stat.valid & ZIP_STAT_SIZE) || qint64(stat.size) != file.size)
            return failed(QStringLiteral("it holds %1 bytes where %2 were written").arg(qint64(stat.size)).arg(file.size));
        if (!(stat.valid & ZIP_STAT_CRC) || stat.crc != file.crc)
            return failed(QStringLiteral("its CRC differs from that of the bytes written"));
        if (!readsWhole(archive.get(), index, &why))
            return failed(why);
    }
    return ZipResult::success();
}
