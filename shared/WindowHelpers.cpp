/*
 * Small desktop and entry-check helpers: ShellOpen and ShellandWait hand their work to Process,
 * and the checks test the text character by character before converting it.
 */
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
    // At most five characters, so the conversion cannot overflow int; "00080" passes and reads as
    // 80.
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
    // A leading or trailing dot would leave an empty outer part that the count of four parts alone
    // would accept.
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
        // A very long part fails the conversion and so rejects the text, as does any part over
        // 255.
        const qulonglong value = part.toULongLong(&ok);
        if (!ok || value > 255)
            return false;
    }
    return true;
}

namespace {

// The wait in Process's terms, which read 0 and negative limits the other
// way round: negative waits without limit, 0 looks once.
qint64 processLimitMs(qint32 limitSeconds)
{
    // 0 (no limit here) becomes -1 for Process and a negative limit becomes 0 (one look), while 30
    // becomes 30000.
    if (limitSeconds == 0)
        return -1;
    if (limitSeconds < 0)
        return 0;
    return qint64(limitSeconds) * 1000;
}

} // namespace

bool ShellandWait(const QString& commandLine, qint32 limitSeconds)
{
    const QStringList arguments = Process::splitCommandLine(commandLine);
    if (arguments.isEmpty())
        return false;
    Process::Options options;
    options.window = Process::Window::Hidden;
    options.limitMs = processLimitMs(limitSeconds);
    options.killAtLimit = false;
    // The run's result is not looked at: false comes back whether the command started, ended or
    // timed out.
    Process::run(arguments.first(), arguments.mid(1), options);
    return false;
}
