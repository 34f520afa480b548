#include "shared/WindowHelpers.h"

#include "platform/Process.h"

#include <QFileInfo>
#include <QStringList>

qint32 ShellOpen(const QString& target, qint32 showCommand)
{
    Q_UNUSED(showCommand);
    return Process::openWithDesktop(target);
}

bool DirExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool IsPort(const QString& text)
{
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    const int port = text.toInt();
    return port >= 1 && port <= 65535;
}

QString NotAPortMessage(const QString& box, const QString& text)
{
    return QStringLiteral("The %1 \"%2\" is not a port number: enter a whole number from 1 to 65535.").arg(box, text);
}

bool IsIP(const QString& text)
{
    if (text.isEmpty() || text.startsWith(u'.') || text.endsWith(u'.'))
        return false;
    for (const QChar c : text) {
        if (c != u'.' && (c < u'0' || c > u'9'))
            return false;
    }
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue; // two dots in a row: the part reads as 0
        bool ok = false;
        const qulonglong value = part.toULongLong(&ok);
        if (!ok || value > 255)
            return false;
    }
    return true;
}
