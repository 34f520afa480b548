/*
 * Keeps captured records on disk as numbered segment files of text lines, each holding at most
 * rowsPerSegment records, until the oldest segment is read and removed. append writes rows after
 * the open segment and then into new segments, syncs data before the folder entries, and undoes
 * everything on failure. oldest, removeOldest and replaceOldest work on the lowest-numbered
 * segment. The open descriptor, its row count, the next segment number and the bytes used are
 * shared by every writer. Lines that do not parse are moved to the torn file, and their segment is
 * rewritten without them.
 */
#include "collector/Spool.h"

#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

namespace Collector {

namespace {

const QString kSegmentPrefix = QStringLiteral("CollectorSpool-");
const QString kSegmentSuffix = QStringLiteral(".dat");
// The single spool file of earlier versions: taken as the oldest segment.
const QString kEarlierFile = QStringLiteral("CollectorSpool.dat");

// Site and data are Base64, so neither can bring a space or line end into the line; site "001"
// with data "AB" and no time gives "- MDAx QUI=" and a line end.
QByteArray formatLine(const CapturedRecord& row)
{
    const QByteArray time = row.captured.isValid() ? QByteArray::number(row.captured.toMSecsSinceEpoch()) : QByteArray("-");
    QByteArray line = time + ' ' + row.siteId.toUtf8().toBase64() + ' ' + row.data.toUtf8().toBase64();
    if (row.unknown) {
        // The mark: the tokens and an earlier version's ID, separated by commas.
        QStringList mark = row.unknown->tokens;
        if (row.unknown->afterId >= 0)
            mark << QString::number(row.unknown->afterId);
        line += ' ' + mark.join(QLatin1Char(',')).toLatin1() + ' ' + row.unknown->session.toUtf8().toBase64();
    }
    return line + '\n';
}

std::optional<QByteArray> decode(const QByteArray& field)
{
    // Strict decoding: any character outside the alphabet rejects the field, and with it the line.
    const auto result = QByteArray::fromBase64Encoding(field, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

// A line without its line end.
std::optional<CapturedRecord> parseLine(const QByteArray& line)
{
    const QList<QByteArray> fields = line.split(' ');
    // Three fields for a plain record, five with an unknown outcome; anything else, such as a
    // doubled space, is not a record.
    if (fields.size() != 3 && fields.size() != 5)
        return std::nullopt;
    CapturedRecord row;
    if (fields[0] != "-") {
        bool ok = false;
        const qint64 ms = fields[0].toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        // Read back as UTC; "-" leaves captured invalid, as it was when written.
        row.captured = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    }
    const auto site = decode(fields[1]);
    const auto data = decode(fields[2]);
    if (!site || !data)
        return std::nullopt;
    row.siteId = QString::fromUtf8(*site);
    row.data = QString::fromUtf8(*data);
    if (fields.size() == 5) {
        // A token is a UUID's text; a number is an earlier version's ID.
        static const QRegularExpression token(QStringLiteral("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$"));
        UnknownOutcome outcome;
        for (const QByteArray& part : fields[3].split(',')) {
            bool number = false;
            const qint64 afterId = part.toLongLong(&number);
            // Only the first non-negative number is taken as the ID; a second number fails the
            // token pattern and rejects the line.
            if (number && afterId >= 0 && outcome.afterId < 0)
                outcome.afterId = afterId;
            else if (token.match(QString::fromLatin1(part)).hasMatch())
                outcome.tokens << QString::fromLatin1(part);
            else
                return std::nullopt;
        }
        const auto session = decode(fields[4]);
        if (!session)
            return std::nullopt;
        outcome.session = QString::fromUtf8(*session);
        row.unknown = outcome;
    }
    return row;
}

// Writes all of bytes; false with errno set otherwise.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A short write continues from where it stopped; EINTR retries, and a zero or negative
        // count ends with false.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

qint64 segmentNumber(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^CollectorSpool-(\\d{10})\\.dat$"));
    const QRegularExpressionMatch match = pattern.match(name);
    // Exactly ten digits, so CollectorSpool-12.dat gives -1 and is no segment.
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

} // namespace

Spool::Spool(const QString& folder, int rowsPerSegment)
    : m_folder(QDir(folder).absolutePath()), m_rowsPerSegment(rowsPerSegment)
{
    // Names are zero-padded and listed by name, so the last one holds the highest number and new
    // segments follow it.
    const QStringList segments = segmentFiles();
    if (!segments.isEmpty())
        m_next = segmentNumber(QFileInfo(segments.last()).fileName()) + 1;
    // The file of an earlier version goes first.
    const QString earlier = QDir(m_folder).filePath(kEarlierFile);
    // The earlier file is taken over only when no segment exists, as segment 0; if the rename
    // fails it stays where it is.
    if (QFile::exists(earlier) && segments.isEmpty()) {
        if (::rename(QFile::encodeName(earlier).constData(), QFile::encodeName(segmentPath(0)).constData()) == 0)
            m_next = 1;
    }
}

Spool::~Spool()
{
    closeSegment();
}

QString Spool::tornFilePath() const
{
    return QDir(m_folder).filePath(kTornFile);
}

QString Spool::segmentPath(qint64 number) const
{
    // Number 42 gives CollectorSpool-0000000042.dat, ten digits with leading zeros.
    return QDir(m_folder).filePath(kSegmentPrefix + QStringLiteral("%1").arg(number, 10, 10, QLatin1Char('0'))
                                   + kSegmentSuffix);
}

QStringList Spool::segmentFiles() const
{
    QStringList paths;
    const QStringList names = QDir(m_folder).entryList({kSegmentPrefix + QStringLiteral("*") + kSegmentSuffix},
                                                       QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        // The wildcard also matches names like CollectorSpool-x.dat; only ten-digit names are
        // kept.
        if (segmentNumber(name) >= 0)
            paths << QDir(m_folder).filePath(name);
    }
    return paths;
}

bool Spool::fail(const QString& what, int error)
{
    m_error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    // Lack of space and an exceeded quota both count as a full disk; any other error clears that
    // mark.
    m_diskFull = error == ENOSPC || error == EDQUOT;
    return false;
}

void Spool::closeSegment()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool Spool::append(const CapturedRecord& row)
{
    return append(QList<CapturedRecord>{row});
}

bool Spool::appendSegment(const QList<CapturedRecord>& rows)
{
    // Closed first so these rows start a segment of their own even when the open one has room.
    closeSegment();
    const bool written = append(rows);
    // Later appends start a segment of their own.
    closeSegment();
    return written;
}

// Writes rows after the open segment's records, and into new segments as
// each fills: one write per segment, every write before the first sync, so
// nothing that can wait comes between taking the rows and writing them.
// Then each segment's data is synced, and last the folder when a segment is
// new, so a new segment's entry never stands on disk without its records.
// All or nothing: a failure cuts the rows off the open segment and removes
// the new ones.
bool Spool::append(const QList<CapturedRecord>& rows)
{
    struct Written {
        int fd;
        QString path; // of a new segment, empty for the open one
        off_t before; // the open segment's size before the rows
    };
    QList<Written> written;
    // A full open segment is not used: fd -1 makes the loop create the next segment.
    int fd = m_rowsInSegment < m_rowsPerSegment ? m_fd : -1;
    int inSegment = m_rowsInSegment;
    // Working copies; the members change only after everything has succeeded.
    qint64 next = m_next;
    qint64 used = m_used;
    QString what = QStringLiteral("Cannot write the spool");
    int error = 0;
    for (qsizetype at = 0; error == 0 && at < rows.size();) {
        if (fd < 0) {
            const QString path = segmentPath(next);
            // O_EXCL makes an existing file of that number fail the append instead of being
            // written into; the mode is owner read and write only.
            fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                error = errno;
                what = QStringLiteral("Cannot create %1").arg(path);
                break;
            }
            written.append({fd, path, 0});
            ++next;
            inSegment = 0;
        } else {
            // The size before the rows is kept so a failure can cut the file back to it.
            written.append({fd, QString(), ::lseek(fd, 0, SEEK_END)});
        }
        // With 1000 rows per segment, 998 in the open one and 5 rows to add, 2 go to it and the
        // other 3 to a new segment.
        const qsizetype count = qMin<qsizetype>(rows.size() - at, m_rowsPerSegment - inSegment);
        QByteArray lines;
        for (qsizetype i = at; i < at + count; ++i)
            lines += formatLine(rows[i]);
        // With a capacity set, only what fits is written and the append fails as ENOSPC; that
        // partial write is undone below like any other failure.
        if (m_capacity >= 0 && used + lines.size() > m_capacity) {
            writeAll(fd, lines.left(qMax<qint64>(m_capacity - used, 0)));
            error = ENOSPC;
        } else if (!writeAll(fd, lines)) {
            error = errno;
        }
        used += lines.size();
        at += count;
        inSegment += int(count);
        // The descriptor is given up only while rows remain, so the last segment written is still
        // in fd after the loop.
        if (inSegment >= m_rowsPerSegment && at < rows.size())
            fd = -1;
    }
    // The data of every touched segment is synced once, after all the writes.
    for (qsizetype i = 0; error == 0 && i < written.size(); ++i) {
        if (::fdatasync(written[i].fd) != 0)
            error = errno;
    }
    const bool created = std::any_of(written.begin(), written.end(), [](const Written& w) { return !w.path.isEmpty(); });
    // The folder is synced only when a segment was created, since only then did an entry change.
    if (error == 0 && created && !syncFolder(m_folder)) {
        error = errno;
        what = QStringLiteral("Cannot sync the folder %1").arg(m_folder);
    }
    if (error != 0) {
        for (const Written& w : written) {
            // New segments are closed and removed; the open one is cut back to its earlier size.
            if (!w.path.isEmpty()) {
                ::close(w.fd);
                ::unlink(QFile::encodeName(w.path).constData());
            } else if (w.before < 0 || ::ftruncate(w.fd, w.before) != 0) {
                // Should even the cut fail, later appends go to a new segment.
                closeSegment();
            }
        }
        return fail(what, error);
    }
    if (written.isEmpty())
        return true;
    // The last segment written stays open for the next append.
    for (const Written& w : written) {
        // Every descriptor but the last written and the previously open one is closed here; the
        // previously open one is closed below if it is not the last.
        if (w.fd != fd && w.fd != m_fd)
            ::close(w.fd);
    }
    if (m_fd != fd) {
        closeSegment();
        m_fd = fd;
    }
    m_rowsInSegment = inSegment;
    m_next = next;
    m_used = used;
    // A successful append clears a full-disk mark left by an earlier failure.
    m_diskFull = false;
    return true;
}

std::optional<QList<CapturedRecord>> Spool::readSegment(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Cannot open %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QList<CapturedRecord> rows;
    QByteArray aside;
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        const QByteArray line = all.mid(start, end - start);
        // A last line with no line end, as left by a cut-off write, is set aside even when it
        // parses: "a" then line end then "b" keeps "a" and sets aside "b".
        if (const auto row = parseLine(line); row && end < all.size())
            rows.append(*row);
        else
            aside += line + '\n';
        start = end + 1;
    }
    if (!aside.isEmpty())
        setAside(path, aside, rows);
    return rows;
}

// Keeps lines that do not read as records for a person to look at, then cuts
// them from the segment; should either fail (a full disk), the records are
// still handed out. Either way it is told once for the segment.
void Spool::setAside(const QString& segment, const QByteArray& lines, const QList<CapturedRecord>& rows)
{
    QFile torn(tornFilePath());
    QString why;
    if (!torn.open(QIODevice::WriteOnly | QIODevice::Append)) {
        why = torn.errorString();
    } else {
        torn.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The torn lines are on disk, synced, before their segment is rewritten without them.
        if (torn.write(lines) != lines.size() || !torn.flush())
            why = torn.errorString();
        else if (::fsync(torn.handle()) != 0)
            why = QString::fromLocal8Bit(std::strerror(errno));
        else
            replaceSegment(segment, rows);
    }
    // m_toldAside only grows, so each segment is reported once per Spool object, even when a later
    // read sets lines aside again.
    if (m_toldAside.contains(segment))
        return;
    m_toldAside.insert(segment);
    // Each set-aside line was given a line end, so counting line ends counts lines.
    const qsizetype count = lines.count('\n');
    const QString what = count == 1
        ? QStringLiteral("1 line of %1 does not read as a whole record and is not stored").arg(segment)
        : QStringLiteral("%1 lines of %2 do not read as whole records and are not stored").arg(count).arg(segment);
    const QString told = why.isEmpty() ? QStringLiteral("%1; set aside in %2.").arg(what, torn.fileName())
                                       : QStringLiteral("%1; %2 could not be written: %3").arg(what, torn.fileName(), why);
    m_setAside << told;
}

QStringList Spool::takeSetAside()
{
    // Messages are handed out once and cleared.
    return std::exchange(m_setAside, {});
}

std::optional<QList<CapturedRecord>> Spool::oldest()
{
    const QStringList segments = segmentFiles();
    if (segments.isEmpty())
        return QList<CapturedRecord>{};
    // When the only segment is also the open one, it is closed so later appends go to a new
    // segment and the rows handed out stay complete.
    if (m_fd >= 0 && segments.size() == 1)
        closeSegment(); // the segment handed out is complete
    return readSegment(segments.first());
}

bool Spool::removeOldest(bool durable)
{
    const QStringList segments = segmentFiles();
    if (segments.isEmpty())
        return true;
    if (m_fd >= 0 && segments.size() == 1)
        closeSegment();
    // The size is read before unlink so it can be taken off the used bytes.
    const qint64 size = QFileInfo(segments.first()).size();
    if (::unlink(QFile::encodeName(segments.first()).constData()) != 0)
        return fail(QStringLiteral("Cannot remove %1").arg(segments.first()), errno);
    m_used -= size;
    // Marked until a folder sync succeeds; a removal that is not durable leaves the sync to
    // makeRemovalsDurable, so several removals can share one.
    m_removalUnsynced = true;
    if (durable)
        syncFolder(m_folder);
    return true;
}

bool Spool::makeRemovalsDurable()
{
    if (!m_removalUnsynced)
        return true;
    if (syncFolder(m_folder))
        return true;
    return fail(QStringLiteral("Cannot sync the folder %1").arg(m_folder), errno);
}

bool Spool::syncFolder(const QString& folder)
{
    if (!Folders::sync(folder))
        return false;
    // Only a sync of this spool's own folder clears the unsynced mark.
    if (folder == m_folder)
        m_removalUnsynced = false;
    return true;
}

bool Spool::replaceOldest(const QList<CapturedRecord>& rows)
{
    const QStringList segments = segmentFiles();
    // No segment means nothing to replace, which counts as success.
    return segments.isEmpty() || replaceSegment(segments.first(), rows);
}

// Replaces a segment by rows in one rename; the segment is never appended to again.
bool Spool::replaceSegment(const QString& segment, const QList<CapturedRecord>& rows)
{
    // The open segment is numbered m_next - 1; it is closed so no later append writes to the file
    // being renamed away.
    if (m_fd >= 0 && segment == segmentPath(m_next - 1))
        closeSegment();
    const QByteArray path = QFile::encodeName(segment);
    const QByteArray temp = path + ".tmp";
    const qint64 oldSize = QFileInfo(segment).size();
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(QStringLiteral("Cannot create %1").arg(QFile::decodeName(temp)), errno);
    QByteArray content;
    for (const CapturedRecord& row : rows)
        content += formatLine(row);
    const bool written = writeAll(fd, content) && ::fsync(fd) == 0;
    // errno is saved before close, which may change it.
    const int error = errno;
    ::close(fd);
    // rename over the segment swaps it whole; the old file stays in place until the rename
    // succeeds, and the temporary file is removed on failure.
    if (!written || ::rename(temp.constData(), path.constData()) != 0) {
        const int renameError = errno;
        ::unlink(temp.constData());
        // The rename's error is reported when the write succeeded; otherwise the write's or
        // fsync's error is.
        return fail(QStringLiteral("Cannot replace %1").arg(segment), written ? renameError : error);
    }
    // Used bytes move by the difference: a 500-byte segment rewritten to 300 bytes lowers m_used
    // by 200.
    m_used += content.size() - oldSize;
    syncFolder(m_folder);
    return true;
}

void Spool::setCapacity(qint64 bytes)
{
    m_capacity = bytes;
    // Used bytes are recounted from the segments on disk; the torn file is not counted.
    m_used = 0;
    for (const QString& path : segmentFiles())
        m_used += QFileInfo(path).size();
}

std::optional<QList<CapturedRecord>> Spool::readAll()
{
    QList<CapturedRecord> rows;
    for (const QString& path : segmentFiles()) {
        const auto segment = readSegment(path);
        // One unreadable segment fails the whole read; the rows come oldest segment first.
        if (!segment)
            return std::nullopt;
        rows += *segment;
    }
    return rows;
}

} // namespace Collector
