#include "shared/WindowHelpers.h"

#include "platform/Process.h"

#include <QFileInfo>
#include <QStringList>

bool InitCommonControlsVB()
{
    return true;
}

qint32 ShellOpen(const QString& target, qint32 showCommand)
{
    Q_UNUSED(showCommand);
    return Process::openWithDesktop(target);
}

bool DirExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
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
            continue;   // two dots in a row: the part reads as 0
        bool ok = false;
        const qulonglong value = part.toULongLong(&ok);
        if (!ok || value > 255)
            return false;
    }
    return true;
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

bool ShellandWait(const QString& commandLine, qint32 limitSeconds)
{
    const QStringList arguments = Process::splitCommandLine(commandLine);
    if (arguments.isEmpty())
        return false;
    Process::Options options;
    options.window = Process::Window::Hidden;
    options.limitMs = limitSeconds == 0 ? -1 : limitSeconds < 0 ? 0 : qint64(limitSeconds) * 1000;
    options.killAtLimit = false;
    Process::run(arguments.first(), arguments.mid(1), options);
    return false;
}
