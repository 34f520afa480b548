/*
 * Tests the process helpers: splitting a command line by Windows quoting rules, running a program
 * with or without waiting and with a time limit, and handing a link or file path to the desktop
 * opener. The run tests check the Result fields started, finished, crashed, exitCode, pid and
 * error, and use alive and waitUntil to look at the child after run has returned. The desktop
 * tests route file, https and mailto URLs to a UrlCatcher through QDesktopServices handlers set in
 * SetUp and removed in TearDown, so no real program starts.
 */
#include "platform/Process.h"
#include "support/EventWait.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

// Signal 0 delivers nothing and only checks that the pid exists and may be signalled. A pid of 0
// or below is refused first, because kill would then address a group of processes, not one. A
// zombie not yet reaped still counts as alive, so the killAtLimit case below passes only once the
// killed child has also been reaped.
bool alive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// ---- splitCommandLine ------------------------------------------------------

TEST(SplitCommandLine, FollowsTheWindowsQuotingRules)
{
    // Each row pairs a raw line with the arguments it must split into. Backslashes count only when
    // a run of them ends at a quote: each pair gives one backslash, and an odd one left over makes
    // the quote literal. For example, a\\\"b has three, so one pair gives a backslash and the
    // third escapes the quote, giving a\"b.
    const struct {
        const char* line;
        QStringList expected;
    } rows[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b  c", {"a", "b", "c"}},
        {"a\tb", {"a", "b"}},
        {"  lead trail  ", {"lead", "trail"}},
        {R"("a b" c)", {"a b", "c"}},
        {R"(a"b c"d)", {"ab cd"}},
        {R"(a "" b)", {"a", "", "b"}},
        {R"("")", {""}},
        {R"("unterminated quote)", {"unterminated quote"}},
        {R"(C:\Program Files\x.exe)", {R"(C:\Program)", R"(Files\x.exe)"}},
        {R"("C:\Program Files\x.exe" /s)", {R"(C:\Program Files\x.exe)", "/s"}},
        {R"(a\\b)", {R"(a\\b)"}},          // backslashes not before a quote stay
        {R"(a\"b)", {R"(a"b)"}},           // 1 backslash + quote: literal quote
        {R"(a\\\"b)", {R"(a\"b)"}},        // 3: one backslash and a literal quote
        {R"("a\\" b)", {R"(a\)", "b"}},    // 2: one backslash, the quote closes
        {R"("a\\\\" b)", {R"(a\\)", "b"}}, // 4: two backslashes, the quote closes
        {R"(trailing\\)", {R"(trailing\\)"}},
        {R"("a""b")", {R"(a"b)"}},            // "" inside quotes: a literal quote
        {R"("a""b c" d)", {R"(a"b c)", "d"}}, // ... and the quotes stay open
        {R"(a""b)", {"ab"}},                  // outside quotes "" opens and closes
    };
    // The streamed line names the failing row, since the whole table runs as one test.
    for (const auto& row : rows)
        EXPECT_EQ(Process::splitCommandLine(QString::fromUtf8(row.line)), row.expected) << row.line;
}

// ---- run -----------------------------------------------------------------

TEST(ProcessRun, WaitsForTheEndAndGivesTheExitCode)
{
    // A shell exiting with 3 shows that a nonzero code is passed through, not reported as a
    // failure to start or a crash.
    const auto result = Process::run("/bin/sh", {"-c", "exit 3"});
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.finished);
    EXPECT_FALSE(result.crashed);
    EXPECT_EQ(result.exitCode, 3);
}

TEST(ProcessRun, ArgumentsReachTheProgramUntouchedByAnyShell)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath("out");
    // A shell would expand these; as plain arguments they arrive as written.
    const QString tricky = "$(touch injected); `x` *";
    Process::Options options;
    options.workingDirectory = dir.path();
    // The script writes its first positional argument. The "sh" entry fills $0, so tricky lands in
    // $1. The working directory makes both the relative out and any injected file land inside dir.
    const auto result = Process::run("/bin/sh", {"-c", "printf '%s' \"$1\" > out", "sh", tricky}, options);
    ASSERT_TRUE(result.finished);
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), tricky);
    // Had the command substitution been run by a shell, injected would now exist in dir.
    EXPECT_FALSE(QFile::exists(dir.filePath("injected")));
}

TEST(ProcessRun, AProgramThatCannotStartSaysWhy)
{
    // A path that does not exist fails at start, so finished stays false and error carries the
    // reason.
    const auto result = Process::run("/nonexistent/orvane-no-such-program", {"x"});
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(result.finished);
    EXPECT_FALSE(result.error.isEmpty());
}

TEST(ProcessRun, TheWaitRunsNoEventsOfTheCallingThread)
{
    bool timerFired = false;
    // The 10 ms timer is due long before the one-second sleep ends. It must still be pending when
    // run returns, which shows that run blocked without processing this thread's events; waitUntil
    // then lets it fire.
    QTimer::singleShot(10, [&] { timerFired = true; });
    const auto result = Process::run("/bin/sleep", {"1"});
    EXPECT_TRUE(result.finished);
    EXPECT_FALSE(timerFired); // no nested event loop ran it
    EXPECT_TRUE(waitUntil([&] { return timerFired; }));
}

TEST(ProcessRun, AProgramLeftRunningByAWorkerIsReapedWhenItEnds)
{
    Process::Result result;
    // run gets a 50 ms limit on a one-second sleep, so it returns with the child still running,
    // and the worker thread ends before the child does.
    QThread* worker = QThread::create([&] {
        Process::Options options;
        options.limitMs = 50;
        result = Process::run("/bin/sleep", {"1"}, options);
    });
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    // started with finished false confirms that run returned at the limit, before the sleep was
    // over.
    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.finished);
    // Reaped: no zombie left under its pid once the main thread's loop runs.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(QString("/proc/%1").arg(result.pid)); }));
}

TEST(ProcessRun, AtTheLimitTheProgramIsLeftRunningOrKilled)
{
    // Both passes run the same 30-second sleep against a 300 ms limit; only killAtLimit decides
    // whether the child survives.
    for (const bool kill : {false, true}) {
        Process::Options options;
        options.limitMs = 300;
        options.killAtLimit = kill;
        const auto result = Process::run("/bin/sleep", {"30"}, options);
        EXPECT_TRUE(result.started);
        EXPECT_FALSE(result.finished);
        EXPECT_EQ(alive(result.pid), !kill) << "killAtLimit " << kill;
        // A surviving child is killed so the test leaves no 30-second sleep behind.
        if (alive(result.pid))
            ::kill(pid_t(result.pid), SIGKILL);
    }
}

TEST(ProcessRun, ALimitOfZeroLooksOnce)
{
    Process::Options options;
    // Even with no time to wait, run returns with started true and finished false. Since
    // killAtLimit is not set, the child must still be running afterwards.
    options.limitMs = 0;
    const auto result = Process::run("/bin/sleep", {"30"}, options);
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.finished);
    EXPECT_TRUE(alive(result.pid));
    ::kill(pid_t(result.pid), SIGKILL);
}

TEST(ProcessRun, WithoutWaitTheProgramRunsOnItsOwn)
{
    QTemporaryDir dir;
    Process::Options options;
    // With wait off, run returns once the child has started. The marker is then polled through
    // waitUntil, since the shell may not have written it yet.
    options.wait = false;
    options.workingDirectory = dir.path();
    const auto result = Process::run("/bin/sh", {"-c", "echo done > marker"}, options);
    EXPECT_TRUE(result.started);
    EXPECT_GT(result.pid, 0);
    EXPECT_TRUE(waitUntil([&] { return QFile(dir.filePath("marker")).size() > 0; }));
}

// ---- openWithDesktop ---------------------------------------------------------

// Stands in for the desktop's opener: it records each URL it is asked to
// open instead of starting a program.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Every URL passed to open, in order; each table row clears it before its call.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this through the slot name given to setUrlHandler, so the name must
    // stay open.
    void open(const QUrl& url) { opened << url; }
};

class OpenWithDesktop : public ::testing::Test {
protected:
    // Handlers are set per test so every URL of these three schemes reaches catcher instead of a
    // desktop program.
    void SetUp() override
    {
        for (const char* scheme : Schemes)
            QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    }
    // Unsetting removes the catcher from QDesktopServices' handler table before the fixture and
    // its catcher go away.
    void TearDown() override
    {
        for (const char* scheme : Schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Covers the scheme of every target these tests open; plain paths become file URLs and are
    // caught as well.
    static constexpr const char* Schemes[] = {"file", "https", "mailto"};
    UrlCatcher catcher;
    QTemporaryDir dir;
};

TEST_F(OpenWithDesktop, OpensLinksAndExistingFiles)
{
    // The name holds a space, so its URL must encode it. Each row therefore compares against
    // QUrl::fromLocalFile, not a hand-written string.
    QFile file(dir.filePath("report file.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // A link passes through unchanged, a plain path and its file URL both become the same file
    // URL, and a directory is opened like a file.
    const struct {
        QString target;
        QUrl expected;
    } rows[] = {
        {"https://example.invalid/update?v=1", QUrl("https://example.invalid/update?v=1")},
        {"mailto:support@example.invalid", QUrl("mailto:support@example.invalid")},
        {file.fileName(), QUrl::fromLocalFile(file.fileName())},
        {QUrl::fromLocalFile(file.fileName()).toString(), QUrl::fromLocalFile(file.fileName())},
        {dir.path(), QUrl::fromLocalFile(dir.path())},
    };
    for (const auto& row : rows) {
        // Cleared for each row, so the check sees only this target's URL.
        catcher.opened.clear();
        EXPECT_EQ(Process::openWithDesktop(row.target), Process::OpenDone) << row.target.toStdString();
        EXPECT_EQ(catcher.opened, QList<QUrl>{row.expected}) << row.target.toStdString();
    }
}

TEST_F(OpenWithDesktop, AMissingFileIsNotFound)
{
    const QString missing = dir.filePath("missing.pdf");
    // A missing path, its file URL, an empty target and a blank one all report OpenFileNotFound
    // without anything reaching the opener.
    for (const QString& target : {missing, QUrl::fromLocalFile(missing).toString(), QString(), QString("  ")})
        EXPECT_EQ(Process::openWithDesktop(target), Process::OpenFileNotFound) << target.toStdString();
    EXPECT_TRUE(catcher.opened.isEmpty());
}

TEST_F(OpenWithDesktop, ARelativePathIsOpenedAsAFile)
{
    // The current directory is changed so the relative name resolves inside dir, and it is set
    // back before the final check.
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // The leading dash makes the name look like a command option. The expected URL shows that it
    // is made absolute against the current directory and opened as a file.
    QFile file("-name-like-an-option.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(Process::openWithDesktop(file.fileName()), Process::OpenDone);
    QDir::setCurrent(old);
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(dir.filePath(file.fileName()))});
}

} // namespace

#include "ProcessTest.moc"
