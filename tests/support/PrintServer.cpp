/*
 * Runs a private cupsd in a temporary folder and lets tests inspect what it printed. The
 * constructor creates the folders, writes the configuration files and a backend script, then
 * starts the daemon. It waits until the daemon's Unix socket accepts a connection, and only then
 * points CUPS_SERVER and the CUPS client library at that socket. The query methods use the
 * library's default connection, so they rely on start having succeeded. keptFiles waits until the
 * queue has no active jobs, then lists the job files the backend wrote, ordered by job number. One
 * instance lives for the whole test program and stops the daemon when it is destroyed.
 */
#include "support/PrintServer.h"

#include "support/EventWait.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <algorithm>

#include <cups/cups.h>

#include <csignal>
#include <sys/prctl.h>

namespace {

// Both limits are in milliseconds.
constexpr int StartCapMs = 60000; // only keeps a broken test from hanging
constexpr int JobsCapMs = 120000;

// Empty permissions leave the file as it was created. A failed open or write returns false, which
// makes start give up.
bool writeFile(const QString& path, const QString& text, QFileDevice::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        return false;
    file.close();
    return permissions == QFileDevice::Permissions() || file.setPermissions(permissions);
}

// The queue's backend: with no argument it describes itself; otherwise it
// copies the job (its file, or standard input) beside its arguments, named
// after the job, and makes it visible whole by a rename.
const char* KeepBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct keep "Unknown" "Keeps each job as a file"'; exit 0; fi
out="%1"
if [ -n "$6" ]; then cat "$6" > "$out/job-$1.part" || exit 1; else cat > "$out/job-$1.part" || exit 1; fi
printf '%s\n%s\n' "$4" "$5" > "$out/job-$1.args"
mv "$out/job-$1.part" "$out/job-$1.pdf"
)";

} // namespace

PrintServer& PrintServer::shared()
{
    // A function-local static: it is built on the first call and destroyed at program exit, which
    // runs the destructor that stops the daemon.
    static PrintServer server;
    return server;
}

PrintServer::PrintServer()
{
    // An invalid temporary folder or a failed start leaves m_started false; start is never tried
    // again.
    m_started = m_folder.isValid() && start();
}

PrintServer::~PrintServer()
{
    // The daemon gets SIGTERM and 30 s to exit, then SIGKILL, then one more wait so the process is
    // reaped.
    if (m_daemon && m_daemon->state() != QProcess::NotRunning) {
        m_daemon->terminate();
        if (!m_daemon->waitForFinished(30000))
            m_daemon->kill();
        m_daemon->waitForFinished(30000);
    }
}

bool PrintServer::start()
{
    // writeFile creates no parent folders, so every folder must exist before any file is written.
    for (const char* folder : {"root", "bin/backend", "spool", "cache", "state", "log", "tmp", "jobs"})
        if (!QDir().mkpath(path(folder)))
            return false;
    // The daemon's helpers are the installed ones; the backends are ours.
    QFile::link(QStringLiteral("/usr/lib/cups/daemon"), path("bin/daemon"));
    // Owner-only, so a daemon run as root runs it as root, as it runs its own.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Listen with a path makes cupsd listen on this Unix socket.
    const QString socket = path("cups.sock");
    // The && chain stops at the first write that fails. arg fills only %1 in the backend script,
    // leaving its printf %s untouched. The first arg of cups-files.conf fills %1 to %9 and the
    // second fills %10. Queue accepts jobs and RefusingQueue does not; both use the keep backend.
    const bool written =
        writeFile(path("bin/backend/keep"), QString::fromLatin1(KeepBackend).arg(path("jobs")), ownerOnly)
        && writeFile(path("root/cups-files.conf"),
                     QStringLiteral("ServerRoot %1\nServerBin %2\nRequestRoot %3\nCacheDir %4\nStateDir %5\n"
                                    "TempDir %6\nErrorLog %7\nAccessLog %8\nPageLog %9\nPrintcap %10\n")
                         .arg(path("root"), path("bin"), path("spool"), path("cache"), path("state"), path("tmp"),
                              path("log/error_log"), path("log/access_log"), path("log/page_log"))
                         .arg(path("state/printcap")))
        && writeFile(path("root/cupsd.conf"),
                     QStringLiteral("Listen %1\nBrowsing No\nWebInterface No\nLogLevel info\n"
                                    "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                    "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                    "  </Limit>\n</Policy>\n")
                         .arg(socket))
        && writeFile(path("root/printers.conf"),
                     QStringLiteral("<DefaultPrinter %1>\nState Idle\nAccepting Yes\nDeviceURI keep:/\n"
                                    "</DefaultPrinter>\n<Printer %2>\nState Idle\nAccepting No\n"
                                    "DeviceURI keep:/\n</Printer>\n")
                         .arg(QLatin1String(Queue), QLatin1String(RefusingQueue)));
    if (!written)
        return false;

    // Output and errors go together into log/daemon, which log() reads.
    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessChannelMode(QProcess::MergedChannels);
    m_daemon->setStandardOutputFile(path("log/daemon"));
    // The daemon gets SIGTERM if the test process dies without running the destructor.
    m_daemon->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -f keeps cupsd in the foreground, so QProcess tracks the daemon itself rather than a forked
    // copy.
    m_daemon->start(QStringLiteral("cupsd"), {QStringLiteral("-f"), QStringLiteral("-c"), path("root/cupsd.conf"), QStringLiteral("-s"), path("root/cups-files.conf")});
    if (!m_daemon->waitForStarted(StartCapMs))
        return false;
    // The probe also ends the wait early when the daemon has exited; the check after the wait then
    // turns that into a failure.
    const bool listening = waitUntil(
        [&] {
            if (m_daemon->state() == QProcess::NotRunning)
                return true;
            QLocalSocket probe;
            probe.connectToServer(socket);
            return probe.waitForConnected(1000);
        },
        StartCapMs);
    if (!listening || m_daemon->state() == QProcess::NotRunning)
        return false;
    qputenv("CUPS_SERVER", QFile::encodeName(socket));
    // The library caches the server name, and resetting it makes it read the new CUPS_SERVER.
    cupsSetServer(nullptr); // this thread reads CUPS_SERVER again
    return true;
}

QString PrintServer::log() const
{
    QString text;
    // Files that cannot be opened are skipped, so a daemon that never started yields whatever
    // exists.
    for (const char* name : {"log/daemon", "log/error_log"}) {
        QFile file(path(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

int PrintServer::jobCount(const char* queue) const
{
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(count, jobs);
    return count;
}

QStringList PrintServer::keptFiles() const
{
    waitUntil(
        [] {
            cups_job_t* jobs = nullptr;
            // Only jobs that are not yet completed, cancelled or aborted are counted.
            const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, Queue, 0, CUPS_WHICHJOBS_ACTIVE);
            cupsFreeJobs(active, jobs);
            return active == 0;
        },
        JobsCapMs);
    // The files are listed whether or not the wait ended in time.
    QStringList files;
    const QDir jobs(path("jobs"));
    // The backend writes to .part and renames it only when the copy is done, so only whole jobs
    // match this pattern.
    QStringList names = jobs.entryList({QStringLiteral("job-*.pdf")}, QDir::Files);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Sorting by the number between "job-" and ".pdf" puts job-10 after job-9, where a plain
        // string sort would put it before.
        return a.section('-', 1).section('.', 0, 0).toInt() < b.section('-', 1).section('.', 0, 0).toInt();
    });
    for (const QString& name : names)
        files << jobs.filePath(name);
    return files;
}

QString PrintServer::jobArguments(const QString& keptFile) const
{
    // chopped(4) drops ".pdf". A missing .args file gives an empty string.
    QFile file(keptFile.chopped(4) + QStringLiteral(".args"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
