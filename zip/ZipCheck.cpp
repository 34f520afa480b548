/*
 * Checks zip archives after they are written and reads members back line by line, through libzip.
 * verifyMembers opens the archive with a consistency check of its directory and compares its
 * member count with the packed list. Then, for each PackedFile, it maps the name through
 * memberPath, locates the member, compares the stored size and CRC with those PackedFile::add
 * summed while writing, and reads the member to its end. readMemberLines shares the same opening
 * and lookup, then feeds a 64 KiB buffer into a pending buffer that is cut at each newline.
 * ArchiveCloser and MemberCloser let unique_ptr release the libzip handles on every return path.
 */
#include "zip/ZipCheck.h"

#include "zip/MemberName.h"

#include <QFile>

#include <zip.h>
#include <zlib.h>

#include <memory>

namespace {

// zip_discard closes without writing anything back, which is all a read-only archive needs.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct MemberCloser {
    void operator()(zip_file_t* member) const { zip_fclose(member); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Member = std::unique_ptr<zip_file_t, MemberCloser>;

// The longest line readMemberLines takes: far beyond any line written, so a
// member without line ends is not taken into memory whole.
constexpr qsizetype MaxLine = 1024 * 1024;

// Text of the last error libzip recorded on the archive; it only means something right after a
// call on that archive failed.
QString libraryError(zip_t* archive)
{
    return QString::fromUtf8(zip_error_strerror(zip_get_error(archive)));
}

// Same as libraryError, for the error recorded on an open member.
QString memberError(zip_file_t* member)
{
    return QString::fromUtf8(zip_error_strerror(zip_file_get_error(member)));
}

// Opens an archive for reading, checking its directory; null, with why, when
// it cannot be.
Archive openForReading(const QString& archivePath, QString* why)
{
    int openError = 0;
    // ZIP_CHECKCONS asks libzip for stricter consistency checks of the directory, so a damaged
    // archive fails here rather than later; openError receives the libzip code when null comes
    // back.
    Archive archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &openError));
    if (!archive) {
        zip_error_t error;
        // The bare code from zip_open is wrapped in a zip_error_t only to get its text, and
        // zip_error_fini releases it again.
        zip_error_init_with_code(&error, openError);
        *why = QStringLiteral("The archive %1 cannot be read: %2")
                   .arg(archivePath, QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
    }
    return archive;
}

// Reads the member to its end, which makes the library check its CRC.
bool readsWhole(zip_t* archive, zip_int64_t index, QString* why)
{
    Member member(zip_fopen_index(archive, zip_uint64_t(index), 0));
    if (!member) {
        *why = libraryError(archive);
        return false;
    }
    // The bytes read are thrown away; only the reading to the end matters.
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(member.get(), buffer, sizeof buffer);
        // A count of zero means the end of the data was reached and libzip's end-of-member CRC
        // check passed; a mismatch shows up as a negative count instead.
        if (got == 0)
            return true;
        if (got < 0) {
            *why = memberError(member.get());
            return false;
        }
    }
}

} // namespace

void PackedFile::add(const QByteArray& bytes)
{
    // zlib's crc32 continues from the previous value, so calling add piece by piece gives the same
    // CRC as one call over the whole file, starting from the field's default of 0.
    crc = quint32(::crc32(uLong(crc), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
    size += bytes.size();
}

ZipResult verifyMembers(const QString& archivePath, const QList<PackedFile>& files)
{
    QString why;
    const Archive archive = openForReading(archivePath, &why);
    if (!archive)
        return ZipResult::failure(why);
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    // Counting first catches extra members, which the loop below would never see because it only
    // looks up the packed names.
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
        // The member is sought under the stored path memberPath makes of the name, the same form
        // ZipFiles stores it under.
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
        // A size or CRC that libzip does not mark as valid counts as a mismatch, as does a
        // differing value.
        if (!(stat.valid & ZIP_STAT_SIZE) || qint64(stat.size) != file.size)
            return failed(QStringLiteral("it holds %1 bytes where %2 were written").arg(qint64(stat.size)).arg(file.size));
        if (!(stat.valid & ZIP_STAT_CRC) || stat.crc != file.crc)
            return failed(QStringLiteral("its CRC differs from that of the bytes written"));
        // Matching directory entries do not prove the compressed data is sound, so the member is
        // also decompressed in full.
        if (!readsWhole(archive.get(), index, &why))
            return failed(why);
    }
    return ZipResult::success();
}

ZipResult readMemberLines(const QString& archivePath, const QString& name,
                          const std::function<bool(const QByteArray& line)>& line)
{
    QString why;
    const Archive archive = openForReading(archivePath, &why);
    if (!archive)
        return ZipResult::failure(why);
    const auto failed = [&](const QString& what) {
        return ZipResult::failure(
            QStringLiteral("The member %1 of the archive %2 cannot be read: %3").arg(name, archivePath, what));
    };
    const std::optional<QString> stored = memberPath(name, &why);
    if (!stored)
        return failed(why);
    const zip_int64_t index = zip_name_locate(archive.get(), stored->toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    if (index < 0)
        return failed(QStringLiteral("it is missing"));
    Member member(zip_fopen_index(archive.get(), zip_uint64_t(index), 0));
    if (!member)
        return failed(libraryError(archive.get()));

    // A line's text without its line end ("\r\n" or "\n").
    const auto text = [](QByteArray bytes) {
        // Only one trailing carriage return is dropped, so "a\r\n" gives "a", while a "\r" inside
        // a line is kept.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        return bytes;
    };
    // pending holds bytes read but not yet ended by a newline and carries a partial line from one
    // read to the next.
    QByteArray pending;
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t got = zip_fread(member.get(), buffer, sizeof buffer);
        if (got < 0)
            return failed(memberError(member.get()));
        if (got == 0)
            break;
        pending.append(buffer, qsizetype(got));
        qsizetype from = 0;
        // Each complete line is taken from pending by position; from marks the start of the next
        // unreported line. Example: pending "ab\ncd\ne" gives "ab", then "cd", from ends at 6 and
        // "e" stays pending.
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n', from)) {
            // A false answer ends the reading as a success without reading the rest, so the member
            // is not read to its end.
            if (!line(text(pending.mid(from, end - from))))
                return ZipResult::success();
            from = end + 1;
        }
        // Removing once per read rather than once per line keeps the cost linear in the bytes
        // read.
        pending.remove(0, from);
        // Checked after the complete lines are taken off, so only an unended piece over MaxLine
        // fails; a long member of short lines never does.
        if (pending.size() > MaxLine)
            return failed(QStringLiteral("a line is longer than %1 bytes").arg(MaxLine));
    }
    // The last line may lack a newline; the callback's answer no longer matters because the
    // reading is over.
    if (!pending.isEmpty())
        line(text(pending));
    return ZipResult::success();
}
