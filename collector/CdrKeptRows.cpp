/*
 * Keeps marks as fingerprints grouped by source. They are loaded from the folder's file when the
 * object is built and held in memory after that. Each change, add or keepOnly, updates that memory
 * first and then save writes the whole set again. When a save fails, the memory keeps the change
 * and error() says why.
 */
#include "collector/CdrKeptRows.h"

#include "platform/RestrictedFile.h"
#include "platform/WriteError.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace Collector {

// One line a mark: the source base64-encoded, a blank, the fingerprint in hex.
CdrKeptRows::CdrKeptRows(const QString& folder)
    : m_path(QDir(folder).filePath(kFile))
{
    load();
}

void CdrKeptRows::load()
{
    QFile file(m_path);
    // A missing file means no marks and no read error.
    if (!file.exists())
        return;
    QString why;
    if (!RestrictedFile::openOwnedForReading(file, &why)) {
        m_readError = QStringLiteral("%1 cannot be read: %2").arg(m_path, why);
        return;
    }
    while (!file.atEnd()) {
        const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
        const auto source = QByteArray::fromBase64Encoding(fields.value(0), QByteArray::AbortOnBase64DecodingErrors);
        const QByteArray print = QByteArray::fromHex(fields.value(1));
        // A line with a field count other than two, bad base64 or an empty fingerprint is skipped
        // while loading goes on. The next save drops that line from the file.
        if (fields.size() != 2 || !source || print.isEmpty()) {
            m_readError = QStringLiteral("%1 holds a line that is not a mark; it is left out.").arg(m_path);
            continue;
        }
        // Duplicate lines fall together in the set.
        m_marks[QString::fromUtf8(*source)].insert(print);
    }
}

bool CdrKeptRows::save()
{
    QByteArray content;
    for (auto it = m_marks.cbegin(); it != m_marks.cend(); ++it) {
        const QByteArray source = it.key().toUtf8().toBase64();
        for (const QByteArray& print : it.value())
            content += source + ' ' + print.toHex() + '\n';
    }
    QSaveFile file(m_path);
    QString why;
    // The steps stop at the first failure; only commitWritten fills why.
    if (file.open(QIODevice::WriteOnly) && RestrictedFile::makePrivate(file) && file.write(content) == content.size()
        && commitWritten(file, &why)) {
        // A good write clears the error, so error() speaks only of the last write.
        m_error.clear();
        return true;
    }
    // An empty why means the write failed before commit. The error comes from the writer, and
    // writing is cancelled so the earlier file stays.
    if (why.isEmpty()) {
        why = writeError(file);
        file.cancelWriting();
    }
    m_error = QStringLiteral("%1 cannot be written: %2").arg(m_path, why);
    return false;
}

bool CdrKeptRows::contains(const QString& source, const QByteArray& print) const
{
    return m_marks.value(source).contains(print);
}

bool CdrKeptRows::add(const QString& source, const QByteArray& print)
{
    m_marks[source].insert(print);
    return save();
}

bool CdrKeptRows::keepOnly(const QString& source, const QSet<QByteArray>& seen)
{
    const auto marks = m_marks.find(source);
    if (marks == m_marks.end())
        return true;
    QSet<QByteArray> kept = *marks;
    kept.intersect(seen);
    // Example: marks {a,b} with seen {a,b,c} keep both (2 == 2), so nothing is written.
    if (kept.size() == marks->size())
        return true;
    // A source with no marks left is removed rather than kept with an empty set.
    if (kept.isEmpty())
        m_marks.erase(marks);
    else
        *marks = kept;
    return save();
}

} // namespace Collector
