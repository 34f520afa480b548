/*
 * Tests for InboxFile, which turns each record into one CRLF-ended line and appends it to a
 * day-named CSV in the Importer/Inbox folder that sits beside the collector folder it is given.
 * The fixture builds that folder pair in a temporary root, and each test appends through InboxFile
 * and then reads the files back. The day comes either from Clock, which some tests fix and
 * TearDown resets, or from an explicit date. Other tests check how appends behave against the
 * importer's lock-and-rename take, the missing-folder failure, the write-and-sync sequence seen
 * through the file trace, and file permissions.
 */
#include "collector/InboxFile.h"

#include "platform/Clock.h"
#include "tests/support/EventWait.h"
#include "tests/support/FileMode.h"
#include "tests/support/FileTraceLog.h"
#include "tests/support/LockWait.h"
#include "tests/support/TempRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/file.h>

#include <thread>

using namespace Collector;

namespace {

// Returns "<missing>" rather than an empty array, so an absent file fails comparisons against
// expected contents instead of matching an empty file.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class InboxFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkpath("Collector"));
        ASSERT_TRUE(QDir(m_root.path()).mkpath("Importer/Inbox"));
    }
    // Undoes any fixed time, so a later test does not append to a day set here.
    void TearDown() override { Clock::reset(); }
    QString collector() const { return m_root.path() + "/Collector"; }
    QString inbox() const { return m_root.path() + "/Importer/Inbox"; }
    QTemporaryDir m_root;
};

TEST_F(InboxFileTest, NameAndFolder)
{
    // Day, month and year are zero-padded: 1 January 2000 gives "01-01-2000.csv".
    EXPECT_EQ(InboxFile::fileName(QDate(2017, 3, 12)), "12-03-2017.csv");
    EXPECT_EQ(InboxFile::fileName(QDate(2000, 1, 1)), "01-01-2000.csv");
    // A trailing slash on the collector folder must not change the inbox path.
    for (const QString& folder : {collector(), collector() + "/"}) {
        const InboxFile file(folder);
        EXPECT_EQ(file.folder(), inbox());
        EXPECT_EQ(file.path(QDate(2024, 12, 31)), inbox() + "/31-12-2024.csv");
    }
}

TEST_F(InboxFileTest, OneLinePerRecord)
{
    struct Row {
        QString record;
        QByteArray line;
    };
    // Trailing CR, LF and NUL are dropped and exactly one CRLF is added, so "rec1\r\r\n" becomes
    // "rec1\r\n"; the non-ASCII character comes out as a single byte.
    const Row rows[] = {
        {"rec1\r\n", "rec1\r\n"},
        {"rec1\r\r\n", "rec1\r\n"},
        {"rec1", "rec1\r\n"},
        {QString::fromLatin1("rec1\0", 5), "rec1\r\n"},
        {"rec1\r", "rec1\r\n"},
        {"01/15 a,b \"c\"\r\n", "01/15 a,b \"c\"\r\n"},
        {QStringLiteral("\u00A35\r\n"), "\xa3"
                                        "5\r\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(InboxFile::line(row.record), row.line) << row.record.toStdString();
}

TEST_F(InboxFileTest, AppendsToTheFileOfTheDay)
{
    InboxFile file(collector());
    Clock::setFixed(QDateTime(QDate(2017, 3, 12), QTime(23, 59, 59)));
    ASSERT_TRUE(file.append({"rec1\r\n"})) << file.errorString().toStdString();
    ASSERT_TRUE(file.append({"rec2\r\n"}));
    // Two seconds later the clock is past midnight, so rec3 starts the 13th's file, while the
    // explicit date sends "late" back to the 12th's.
    Clock::setFixed(QDateTime(QDate(2017, 3, 13), QTime(0, 0, 1)));
    ASSERT_TRUE(file.append({"rec3\r\n"}));
    ASSERT_TRUE(file.append({"late\r\n"}, QDate(2017, 3, 12)));

    EXPECT_EQ(contents(inbox() + "/12-03-2017.csv"), "rec1\r\nrec2\r\nlate\r\n");
    EXPECT_EQ(contents(inbox() + "/13-03-2017.csv"), "rec3\r\n");
}

TEST_F(InboxFileTest, MissingInboxFolderIsAFailureAndNotCreated)
{
    ASSERT_TRUE(QDir(inbox()).removeRecursively());
    InboxFile file(collector());
    // The append fails, names the inbox in its error, and does not create the folder.
    EXPECT_FALSE(file.append({"rec1\r\n"}));
    EXPECT_TRUE(file.errorString().contains(inbox()));
    EXPECT_FALSE(QDir(inbox()).exists());
}

TEST_F(InboxFileTest, AnAppendWaitingOnATakenFileStartsANewOne)
{
    const QDate day(2024, 5, 17);
    InboxFile file(collector());
    ASSERT_TRUE(file.append({"rec1\r\n"}, day));
    ASSERT_TRUE(file.append({"rec2\r\n"}, day));
    const QString inboxFile = file.path(day);
    const QString takenFile = m_root.path() + "/Importer/Importing/17-05-2024.csv";
    ASSERT_TRUE(QDir(m_root.path()).mkpath("Importer/Importing"));

    // The importer's take: lock, rename, unlock; an append starts meanwhile.
    QFile take(inboxFile);
    ASSERT_TRUE(take.open(QIODevice::ReadOnly));
    // Holds the exclusive lock the importer takes, so the appender thread blocks on it.
    ASSERT_EQ(::flock(take.handle(), LOCK_EX), 0);
    bool appended = false;
    std::thread appender([&] {
        InboxFile other(collector());
        appended = other.append({"rec3\r\n"}, day);
    });
    // Waiting until a waiter is seen makes the rename happen while the append is pending, not
    // before it starts.
    const bool waited = waitUntil([&] { return someoneWaitsToLock(inboxFile); });
    const bool renamed = QFile::rename(inboxFile, takenFile);
    ::flock(take.handle(), LOCK_UN);
    take.close();
    appender.join();

    EXPECT_TRUE(waited);
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(appended);
    EXPECT_EQ(contents(takenFile), "rec1\r\nrec2\r\n");
    // After the unlock, the appender must see that its file was moved and write a new file at the
    // inbox path.
    EXPECT_EQ(contents(inboxFile), "rec3\r\n");
    // The first InboxFile's later appends also go to the new file.
    ASSERT_TRUE(file.append({"rec4\r\n"}, day));
    EXPECT_EQ(contents(inboxFile), "rec3\r\nrec4\r\n");
}

// The collector's store in a process of its own, with the file-trace library
// preloaded: the lines of each store go into the day's file in one write,
// synced once (with the inbox folder when the file is new) before the store
// returns.
TEST_F(InboxFileTest, EachStoresLinesAreOneWriteSyncedBeforeTheStoreReturns)
{
    TempRegistry reg;
    reg.setProductValue("CollectDB", "1");
    const QString root = QFileInfo(m_root.path()).canonicalFilePath();
    const QString folder = root + "/Importer/Inbox";
    struct Store {
        QString step;
        QByteArray lines;
    };
    const Store stores[] = {{"chunk:ONE|TWO|THREE", "ONE\r\nTWO\r\nTHREE\r\n"}, {"chunk:FOUR|FIVE", "FOUR\r\nFIVE\r\n"}};
    FileTraceLog log(root + "/trace.log", folder, true);
    QProcess store;
    store.setProcessEnvironment(log.environment());
    // Each step hands its '|'-separated lines to one store of the child program.
    store.start(QStringLiteral(ORVANE_TEST_STORE), {root + "/Collector", stores[0].step, stores[1].step});
    ASSERT_TRUE(store.waitForFinished(60000));
    ASSERT_EQ(store.exitCode(), 0) << store.readAllStandardError().toStdString();

    QString after;
    QMap<QString, QByteArray> files; // the day's files written and their lines: a store after midnight starts the next
    for (const Store& each : stores) {
        // Only the trace lines after the previous store's return are checked, so each store is
        // judged on its own calls.
        const QStringList steps = log.between(after, "returned " + each.step);
        ASSERT_FALSE(steps.isEmpty()) << each.step.toStdString();
        const QString file = steps.first().section(' ', 1, 1);
        QStringList expected = {"write " + file + " " + QString::number(each.lines.size()), "fdatasync " + file};
        // The folder fsync is expected only the first time a file appears.
        if (!files.contains(file))
            expected << "fsync " + folder;
        EXPECT_EQ(steps.join("\n").toStdString(), expected.join("\n").toStdString()) << each.step.toStdString();
        files[file] += each.lines;
        after = "returned " + each.step;
    }
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        EXPECT_EQ(contents(file.key()), file.value());
}

TEST_F(InboxFileTest, TheFileIsForOwnerAndGroupOnly)
{
    // Under umask 0022 a default-mode file would end up 0644, so seeing 0640 shows the mode is set
    // explicitly.
    ScopedUmask permissive(0022);
    const QDate day(2024, 5, 17);
    InboxFile file(collector());
    ASSERT_TRUE(file.append({"rec1\r\n"}, day));
    EXPECT_EQ(fileMode(file.path(day)), 0640);
}

} // namespace
