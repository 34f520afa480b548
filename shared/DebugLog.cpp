/*
 * Writes the debug log file. open closes any earlier file, opens the new one for appending through
 * RestrictedFile and writes the framed header. write then adds one encoded line at a time while
 * the file is open.
 */
#include "shared/DebugLog.h"

#include "platform/Ansi.h"
#include "platform/Clock.h"
#include "platform/RestrictedFile.h"

#include <QDir>

bool DebugLog::open(const QString& folder, const QString& componentName, const QString& version,
                    QString* error)
{
    // Closing first matters because QFile cannot change the name of an open file. Reopening in
    // another folder would otherwise keep writing to the old one.
    close();
    m_file.setFileName(QDir(folder).filePath(FileName));
    if (!RestrictedFile::open(m_file, QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    const QDateTime now = Clock::now();
    write(QStringLiteral("###Orvane Debug Logging Enabled###"));
    write(QStringLiteral("###Date Started: %1###").arg(Ansi::shortDate(now.date())));
    write(QStringLiteral("###Time Started: %1###").arg(Ansi::timeText(now.time())));
    write(QStringLiteral("###Checking Component Version...###"));
    write(QStringLiteral("###V:%1###").arg(version));
    write(QStringLiteral("###Component Name: %1###").arg(componentName));
    write(QStringLiteral("###Begin Service Output...###"));
    // The empty line separates the header from the output that follows.
    write(QString());
    return true;
}

void DebugLog::write(const QString& line)
{
    if (!m_file.isOpen())
        return;
    m_file.write(Ansi::fromUnicode(line) + "\r\n");
    // Flushing after each line puts it in the file at once rather than leaving it in QFile's
    // buffer.
    m_file.flush();
}

void DebugLog::close()
{
    if (m_file.isOpen())
        m_file.close();
}
