#include "collector/Spool.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QByteArray formatLine(const CapturedRecord& row)
{
    const QByteArray time = row.captured.isValid() ? QByteArray::number(row.captured.toMSecsSinceEpoch()) : QByteArray("-");
    return time + ' ' + row.siteId.toUtf8().toBase64() + ' ' + row.data.toUtf8().toBase64() + '\n';
}

std::optional<QByteArray> decode(const QByteArray& field)
{
    const auto result = QByteArray::fromBase64Encoding(field, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

// A line without its line end.
std::optional<CapturedRecord> parseLine(const QByteArray& line)
{
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() != 3)
        return std::nullopt;
    CapturedRecord row;
    if (fields[0] != "-") {
        bool ok = false;
        const qint64 ms = fields[0].toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        row.captured = QDateTime::fromMSecsSinceEpoch(ms);
    }
    const auto site = decode(fields[1]);
    const auto data = decode(fields[2]);
    if (!site || !data)
        return std::nullopt;
    row.siteId = QString::fromUtf8(*site);
    row.data = QString::fromUtf8(*data);
    return row;
}

bool syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncFile(QFile& file)
{
    return file.flush() && ::fsync(file.handle()) == 0;
}

} // namespace

Spool::Spool(const QString& folder)
    : m_folder(QDir(folder).absolutePath())
    , m_path(QDir(m_folder).filePath(kFile))
{
}

QString Spool::tornFilePath() const
{
    return QDir(m_folder).filePath(kTornFile);
}

bool Spool::fail(const QString& what)
{
    m_error = what;
    return false;
}

bool Spool::append(const CapturedRecord& row)
{
    if (!repair())
        return false;
    QFile file(m_path);
    const bool created = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return fail(QStringLiteral("Cannot open %1: %2").arg(m_path, file.errorString()));
    if (created)
        file.setPermissions(kOwnerOnly);
    const qint64 before = file.size();
    const QByteArray line = formatLine(row);
    if (file.write(line) != line.size() || !syncFile(file)) {
        const QString error = file.errorString();
        // Cut the partial row so that the next append starts a clean line.
        file.resize(before);
        return fail(QStringLiteral("Cannot write %1: %2").arg(m_path, error));
    }
    file.close();
    if (created && !syncFolder(m_folder))
        return fail(QStringLiteral("Cannot sync the folder %1").arg(m_folder));
    return true;
}

std::optional<QList<CapturedRecord>> Spool::readAll()
{
    QList<CapturedRecord> rows;
    QList<QByteArray> lines;
    if (!repair() || !readLines(lines))
        return std::nullopt;
    for (const QByteArray& line : lines) {
        if (const auto row = parseLine(line))
            rows.append(*row);
    }
    return rows;
}

bool Spool::removeFirst(qsizetype n)
{
    QList<QByteArray> lines;
    if (!repair() || !readLines(lines))
        return false;
    QByteArray rest;
    for (qsizetype i = qMax<qsizetype>(n, 0); i < lines.size(); ++i)
        rest += lines[i] + '\n';
    return rewrite(rest);
}

bool Spool::isEmpty()
{
    QList<QByteArray> lines;
    return repair() && readLines(lines) && lines.isEmpty();
}

bool Spool::readLines(QList<QByteArray>& lines)
{
    QByteArray tail;
    return readLines(lines, tail);
}

// The complete lines of the spool without their line ends, and what follows
// the last line end.
bool Spool::readLines(QList<QByteArray>& lines, QByteArray& tail)
{
    lines.clear();
    tail.clear();
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot open %1: %2").arg(m_path, file.errorString()));
    const QByteArray all = file.readAll();
    qsizetype start = 0;
    for (qsizetype end = all.indexOf('\n'); end >= 0; end = all.indexOf('\n', start)) {
        lines.append(all.mid(start, end - start));
        start = end + 1;
    }
    tail = all.mid(start);
    return true;
}

// Replaces the spool by content in one rename.
bool Spool::rewrite(const QByteArray& content)
{
    const QString temp = m_path + QStringLiteral(".tmp");
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("Cannot open %1: %2").arg(temp, file.errorString()));
    file.setPermissions(kOwnerOnly);
    if (file.write(content) != content.size() || !syncFile(file)) {
        const QString error = file.errorString();
        file.close();
        file.remove();
        return fail(QStringLiteral("Cannot write %1: %2").arg(temp, error));
    }
    file.close();
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(m_path).constData()) != 0) {
        QFile::remove(temp);
        return fail(QStringLiteral("Cannot replace %1").arg(m_path));
    }
    if (!syncFolder(m_folder))
        return fail(QStringLiteral("Cannot sync the folder %1").arg(m_folder));
    return true;
}

// Once per spool: moves a torn last line, and any line that does not read as
// a row, to the torn file, so that every line of the spool is a whole row.
bool Spool::repair()
{
    if (m_repaired)
        return true;
    QList<QByteArray> lines;
    QByteArray tail;
    if (!readLines(lines, tail))
        return false;
    QByteArray aside;
    QByteArray whole;
    for (const QByteArray& line : lines)
        (parseLine(line) ? whole : aside) += line + '\n';
    if (!tail.isEmpty())
        aside += tail + '\n';
    if (!aside.isEmpty()) {
        QFile torn(tornFilePath());
        if (!torn.open(QIODevice::WriteOnly | QIODevice::Append))
            return fail(QStringLiteral("Cannot open %1: %2").arg(torn.fileName(), torn.errorString()));
        torn.setPermissions(kOwnerOnly);
        if (torn.write(aside) != aside.size() || !syncFile(torn))
            return fail(QStringLiteral("Cannot write %1: %2").arg(torn.fileName(), torn.errorString()));
        torn.close();
        if (!rewrite(whole))
            return false;
    }
    m_repaired = true;
    return true;
}
