#include "collector/InboxFile.h"

#include "platform/Ansi.h"

#include <QDir>
#include <QFile>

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
    qsizetype end = record.size();
    while (end > 0 && (record[end - 1] == u'\r' || record[end - 1] == u'\n' || record[end - 1] == u'\0'))
        --end;
    return Ansi::fromUnicode(record.left(end)) + "\r\n";
}

QString InboxFile::path(const QDate& day) const
{
    return QDir(m_folder).filePath(fileName(day));
}

bool InboxFile::append(const QString& record, const QDate& day)
{
    if (!QDir(m_folder).exists()) {
        m_error = QStringLiteral("The inbox folder %1 does not exist").arg(m_folder);
        return false;
    }
    QFile file(path(day));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_error = QStringLiteral("Cannot open %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    const qint64 before = file.size();
    const QByteArray bytes = line(record);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        m_error = QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString());
        // A partial line would run into the next record's line.
        file.resize(before);
        return false;
    }
    return true;
}
