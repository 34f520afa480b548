/*
 * Tests the address, port and folder checks and the shell helpers of WindowHelpers against tables
 * of inputs, each row naming the result it expects. IsIP runs as a parameterized suite whose cases
 * print as their quoted text; the other checks loop over local tables and tag each failure with
 * its input. The ShellandWait test starts shell commands that record their process id and a marker
 * file, times each call against its limit, then reads those files to tell whether the command had
 * ended or still ran, and kills whatever it left behind.
 */
#include "shared/WindowHelpers.h"
#include "support/EventWait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <sys/types.h>

namespace {

// ---- IsIP ----------------------------------------------------------------

struct IpCase {
    const char* text;
    bool expected;
};

// Lets gtest name a failing case by its quoted text rather than by the struct's bytes.
void PrintTo(const IpCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class IsIPTest : public ::testing::TestWithParam<IpCase> { };

TEST_P(IsIPTest, AcceptsDottedAddressesOnly)
{
    // The text is read as UTF-8, so the case with bytes above ASCII reaches IsIP as decoded
    // characters rather than raw Latin-1 ones.
    EXPECT_EQ(IsIP(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// Empty parts, leading zeros and long zero-padded parts are accepted, while a leading or trailing
// dot, a part count other than four, a part above 255, signs, letters and surrounding spaces are
// rejected; "1..2.3" has four parts but "1..2" only three.
INSTANTIATE_TEST_SUITE_P(Cases, IsIPTest, ::testing::Values(IpCase{"192.168.0.1", true}, IpCase{"0.0.0.0", true}, IpCase{"255.255.255.255", true}, IpCase{"1..2.3", true},                                                                                                                                                                                                                                                                                                                                                                                                                                                            // three dots; the empty part reads as 0
                                                            IpCase{"1...2", true}, IpCase{"001.002.003.004", true}, IpCase{"010.0000000000000000000001.1.1", true}, IpCase{".1.2.3", false}, IpCase{"1.2.3.", false}, IpCase{".", false}, IpCase{"...", false}, IpCase{"1.2.3", false}, IpCase{"1..2", false}, IpCase{"1.2.3.4.5", false}, IpCase{"256.1.1.1", false}, IpCase{"1.2.3.256", false}, IpCase{"1.2.3.99999999999999999999999", false}, IpCase{"1.2.3.a", false}, IpCase{"1.2.3.-4", false}, IpCase{"1.2.3.+4", false}, IpCase{" 192.168.0.1", false}, IpCase{"192.168.0.1 ", false}, IpCase{"192.168.0.\xd9\xa1", false}, // a digit, but not 0 to 9
                                                            IpCase{"", false}));

// ---- IsPort --------------------------------------------------------------

TEST(IsPortTest, AcceptsWholeNumbersFromOneTo65535Only)
{
    // Leading zeros pass ("08080"), while 0, signs, spaces, decimals and anything above 65535
    // fail.
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"1", true}, {"1752", true}, {"65535", true}, {"08080", true}, {"0", false}, {"65536", false}, {"99999", false}, {"100000", false}, {"", false}, {"-1", false}, {"+80", false}, {" 80", false}, {"80 ", false}, {"8.0", false}, {"abc", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsPort(QString::fromLatin1(c.text)), c.expected) << '"' << c.text << '"';
    // The message names both the field and the text that was given.
    EXPECT_EQ(NotAPortMessage("Listen Port", "70000"),
              "The Listen Port \"70000\" is not a port number: enter a whole number from 1 to 65535.");
}

// ---- DirExists -------------------------------------------------------------

TEST(DirExistsTest, TrueOnlyForAnExistingFolder)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("file.txt"));
    // The file is created so that a path to a real file, not a folder, can be shown to return
    // false.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // A trailing slash still names the folder, and the empty path is false.
    const std::pair<QString, bool> rows[] = {
        {dir.path(), true},
        {dir.path() + "/", true},
        {dir.filePath("file.txt"), false},
        {dir.filePath("missing"), false},
        {"", false},
    };
    for (const auto& [path, expected] : rows)
        EXPECT_EQ(DirExists(path), expected) << path.toStdString();
}

// ---- ShellOpen -------------------------------------------------------------

TEST(ShellOpenTest, AMissingTargetGivesFileNotFound)
{
    // Opening itself is the desktop's; its tests live with the process runner.
    QTemporaryDir dir;
    // The test expects 2 when the target does not exist, with 1 passed as the second argument.
    EXPECT_EQ(ShellOpen(dir.filePath("missing.pdf"), 1), 2);
}

// ---- ShellandWait ------------------------------------------------------------

// Ends a process and the processes it started (a shell's sleep).
void killTree(qint64 pid)
{
    // This lists the direct children of the process's main thread, separated by spaces; each is
    // killed depth first before the process itself, and when the file cannot be read only the
    // given pid is killed.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (children.open(QIODevice::ReadOnly)) {
        for (const QByteArray& child : children.readAll().split(' '))
            if (!child.trimmed().isEmpty())
                killTree(child.trimmed().toLongLong());
    }
    ::kill(pid_t(pid), SIGKILL);
}

TEST(ShellandWaitTest, WaitsAsItsLimitSays)
{
    // {pid} and {marker} are files in the row's folder: the shell writes its
    // process id at once and the marker once its sleep is over.
    const QString twoSeconds = R"(/bin/sh -c "echo $$ > '{pid}'; /bin/sleep 2; echo done > '{marker}'")";
    // The 30-second sleep outlasts the one-second limit, so that row can find the shell still
    // alive.
    const QString thirtySeconds = R"(/bin/sh -c "echo $$ > '{pid}'; /bin/sleep 30; echo done > '{marker}'")";
    // A path that cannot exist, for rows where the program never starts.
    const QString missing = "/nonexistent/orvane-no-such-program /s";
    const struct {
        const char* what;
        QString command;
        qint32 limit;
        bool endedAtReturn;   // the command had ended when the call returned
        bool runningAtReturn; // it still ran (it wrote its pid, which lives)
    } rows[] = {
        {"0 waits until the command has ended", twoSeconds, 0, true, false},
        {"a limit beyond the command's end returns at its end", twoSeconds, 60, true, false},
        {"a command that ends at once", "/bin/true", 60, true, false},
        {"a positive limit returns and leaves the command running", thirtySeconds, 1, false, true},
        {"a negative limit returns after the first look", twoSeconds, -1, false, true},
        {"a missing program returns at once", missing, 60, true, false},
        {"a missing program without limit", missing, 0, true, false},
        {"an empty command line", "", 60, true, false},
        {"a blank command line", "   ", 0, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh folder per row keeps one row's pid or marker from being read by the next.
        QTemporaryDir dir;
        const QString pidFile = dir.filePath("pid");
        const QString marker = dir.filePath("marker");
        QString command = row.command;
        command.replace("{pid}", pidFile).replace("{marker}", marker);

        QElapsedTimer clock;
        clock.start();
        // Every row expects ShellandWait to return false, whether the command ended, still runs or
        // never started.
        EXPECT_FALSE(ShellandWait(command, row.limit));
        const bool markerAtReturn = QFile::exists(marker);
        // Only ended rows with a positive limit are timed: a 2-second sleep with limit 60 must
        // return in under 60000 ms, showing the call came back at the command's end, not at its
        // limit.
        if (row.endedAtReturn && row.limit > 0) {
            EXPECT_LT(clock.elapsed(), row.limit * 1000); // not held to the limit
        }
        // Only rows whose command writes a marker can show whether it had ended.
        if (row.command.contains("{marker}")) {
            EXPECT_EQ(markerAtReturn, row.endedAtReturn);
        }

        qint64 pid = 0;
        QFile file(pidFile);
        // For rows that should still run, waits up to 10 s for the shell to write its pid; others
        // look once without waiting, so a missing or empty pid file leaves pid at 0.
        if (waitUntil([&] { return file.size() > 0; }, row.runningAtReturn ? 10000 : 0) && file.open(QIODevice::ReadOnly))
            pid = file.readAll().trimmed().toLongLong();
        // Signal 0 only checks that the process exists, so the command counts as running when a
        // pid was read and that check succeeds.
        EXPECT_EQ(pid > 0 && ::kill(pid_t(pid), 0) == 0, row.runningAtReturn);
        // Any shell whose pid was read is killed with its sleep, so it does not outlast the row.
        if (pid > 0)
            killTree(pid);
    }
}

} // namespace
