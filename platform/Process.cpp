#include "platform/Process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <limits>
#include <memory>

#include <fcntl.h>
#include <linux/close_range.h>
#include <unistd.h>

namespace Process {

namespace {

// Where a start without close_range stops marking descriptors.
constexpr long MaxDescriptors = 65536;

void setChannels(QProcess& process, const Options& options)
{
    const Window window = options.window;
    if (window == Window::Shown) {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
        return;
    }
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(options.captureErrorOutput && options.wait ? QProcess::SeparateChannels
                                                                             : QProcess::ForwardedErrorChannel);
}

void setEnvironment(QProcess& process, const Options& options)
{
    if (options.environment.isEmpty())
        return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : options.environment)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
}

void readEnd(QProcess& process, Result& result)
{
    result.errorOutput += QString::fromLocal8Bit(process.readAllStandardError());
    result.finished = true;
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = result.crashed ? -1 : process.exitCode();
}

// Our descriptors beyond the standard streams become close-on-exec, so a
// program started detached inherits none of them (Qt passes every other one
// on): a pipe our starter gave us is not held open by it.
void closeOursOnExec()
{
    if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    const long last = ::sysconf(_SC_OPEN_MAX);
    for (int fd = STDERR_FILENO + 1; fd < (last > 0 && last < MaxDescriptors ? last : MaxDescriptors); ++fd)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

Result startDetached(QProcess& process, const Options& options)
{
    if (options.newSession) {
        process.setChildProcessModifier([] { ::setsid(); });
        // The descriptor's own file, reopened for appending: never a path
        // that could have been replaced since the caller checked it.
        if (options.window == Window::Hidden && options.errorOutput >= 0) {
            process.setProcessChannelMode(QProcess::SeparateChannels);
            process.setStandardErrorFile(QStringLiteral("/proc/self/fd/%1").arg(options.errorOutput),
                                         QIODevice::Append);
        }
        closeOursOnExec();
    }
    Result result;
    result.started = process.startDetached(&result.pid);
    if (!result.started)
        result.error = process.errorString();
    return result;
}

// A program still running at the limit: its process object lives on until
// the program ends and is then deleted, which reaps it (deleting it earlier
// would kill it). It moves to the application's thread, whose event loop
// sees the end; a Job's worker thread that called us has none.
void leaveRunning(QProcess* running)
{
    QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && running->thread() != app->thread())
        running->moveToThread(app->thread());
}

} // namespace

Result run(const QString& program, const QStringList& arguments, const Options& options)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    if (!options.workingDirectory.isEmpty())
        process->setWorkingDirectory(options.workingDirectory);
    setChannels(*process, options);
    setEnvironment(*process, options);

    if (!options.wait)
        return startDetached(*process, options);

    Result result;
    process->start();
    if (!process->waitForStarted(-1)) {
        result.error = process->errorString();
        return result;
    }
    result.started = true;
    result.pid = process->processId();

    // A plain blocking wait: nothing else of the calling thread runs meanwhile,
    // so a window calls this only from a Job.
    const QDeadlineTimer deadline = options.limitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                        : QDeadlineTimer(options.limitMs);
    for (;;) {
        const qint64 remaining = deadline.remainingTime(); // -1: no limit
        const int look = remaining < 0 ? -1 : int(qMin<qint64>(remaining, std::numeric_limits<int>::max()));
        if (process->waitForFinished(look) || process->state() == QProcess::NotRunning) {
            readEnd(*process, result);
            return result;
        }
        if (deadline.hasExpired())
            break;
    }

    if (options.killAtLimit) {
        process->kill();
        process->waitForFinished(-1);
        result.errorOutput = QString::fromLocal8Bit(process->readAllStandardError());
        return result;
    }
    leaveRunning(process.release());
    return result;
}

QStringList splitCommandLine(const QString& commandLine)
{
    QStringList arguments;
    QString current;
    bool inArgument = false; // "" makes an empty argument, so track it apart from the text
    bool quoted = false;
    const qsizetype length = commandLine.size();

    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = commandLine.at(i);
        if (c == u'\\') {
            qsizetype slashes = 0;
            while (i < length && commandLine.at(i) == u'\\') {
                ++slashes;
                ++i;
            }
            inArgument = true;
            if (i < length && commandLine.at(i) == u'"') {
                current += QString(slashes / 2, u'\\');
                if (slashes % 2 == 1) {
                    current += u'"';
                    continue;
                }
            } else {
                current += QString(slashes, u'\\');
            }
            --i; // the quote (or other character) is handled by the next round
            continue;
        }
        if (c == u'"') {
            inArgument = true;
            if (quoted && i + 1 < length && commandLine.at(i + 1) == u'"') {
                current += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        if ((c == u' ' || c == u'\t') && !quoted) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
            continue;
        }
        current += c;
        inArgument = true;
    }
    if (inArgument)
        arguments << current;
    return arguments;
}

namespace {

// "http://x", "mailto:a@b", "file:///x"; a Windows drive letter ("C:\x") is
// a path, so a scheme needs two characters at least.
bool hasScheme(const QString& target)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(target).hasMatch();
}

std::function<bool(const QUrl&)>& desktopOpener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

bool openUrl(const QUrl& url)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (desktopOpener() && app && app->inherits("QGuiApplication"))
        return desktopOpener()(url);
    // A program without a GUI has no desktop services of its own; the
    // desktop's opener is what they would call. The target is one argument,
    // always a full URL, so it can never be read as an option.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    return QProcess::startDetached(opener, {url.toString(QUrl::FullyEncoded)});
}

} // namespace

void setDesktopOpener(std::function<bool(const QUrl&)> opener)
{
    desktopOpener() = std::move(opener);
}

qint32 openWithDesktop(const QString& target)
{
    if (target.trimmed().isEmpty())
        return OpenFileNotFound;
    const QUrl url = hasScheme(target) ? QUrl(target)
                                       : QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    if (!url.isValid())
        return OpenFileNotFound;
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return OpenFileNotFound;
    return openUrl(url) ? OpenDone : OpenNoAssociation;
}

} // namespace Process
