#include "collector/InboxFile.h"

#include "platform/Clock.h"
#include "tests/support/EventWait.h"
#include "tests/support/FileMode.h"
#include "tests/support/LockWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/file.h>

#include <thread>

using namespace Collector;

namespace {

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
    void TearDown() override { Clock::reset(); }
    QString collector() const { return m_root.path() + "/Collector"; }
    QString inbox() const { return m_root.path() + "/Importer/Inbox"; }
    QTemporaryDir m_root;
};

TEST_F(InboxFileTest, NameAndFolder)
{
    EXPECT_EQ(InboxFile::fileName(QDate(2017, 3, 12)), "12-03-2017.csv");
    EXPECT_EQ(InboxFile::fileName(QDate(2000, 1, 1)), "01-01-2000.csv");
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
    ASSERT_TRUE(file.append("rec1\r\n")) << file.errorString().toStdString();
    ASSERT_TRUE(file.append("rec2\r\n"));
    Clock::setFixed(QDateTime(QDate(2017, 3, 13), QTime(0, 0, 1)));
    ASSERT_TRUE(file.append("rec3\r\n"));
    ASSERT_TRUE(file.append("late\r\n", QDate(2017, 3, 12)));

    EXPECT_EQ(contents(inbox() + "/12-03-2017.csv"), "rec1\r\nrec2\r\nlate\r\n");
    EXPECT_EQ(contents(inbox() + "/13-03-2017.csv"), "rec3\r\n");
}

TEST_F(InboxFileTest, MissingInboxFolderIsAFailureAndNotCreated)
{
    ASSERT_TRUE(QDir(inbox()).removeRecursively());
    InboxFile file(collector());
    EXPECT_FALSE(file.append("rec1\r\n"));
    EXPECT_TRUE(file.errorString().contains(inbox()));
    EXPECT_FALSE(QDir(inbox()).exists());
}

TEST_F(InboxFileTest, AnAppendWaitingOnATakenFileStartsANewOne)
{
    const QDate day(2024, 5, 17);
    InboxFile file(collector());
    ASSERT_TRUE(file.append("rec1\r\n", day));
    ASSERT_TRUE(file.append("rec2\r\n", day));
    const QString inboxFile = file.path(day);
    const QString takenFile = m_root.path() + "/Importer/Importing/17-05-2024.csv";
    ASSERT_TRUE(QDir(m_root.path()).mkpath("Importer/Importing"));

    // The importer's take: lock, rename, unlock; an append starts meanwhile.
    QFile take(inboxFile);
    ASSERT_TRUE(take.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(take.handle(), LOCK_EX), 0);
    bool appended = false;
    std::thread appender([&] {
        InboxFile other(collector());
        appended = other.append("rec3\r\n", day);
    });
    const bool waited = waitUntil([&] { return someoneWaitsToLock(inboxFile); });
    const bool renamed = QFile::rename(inboxFile, takenFile);
    ::flock(take.handle(), LOCK_UN);
    take.close();
    appender.join();

    EXPECT_TRUE(waited);
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(appended);
    EXPECT_EQ(contents(takenFile), "rec1\r\nrec2\r\n");
    EXPECT_EQ(contents(inboxFile), "rec3\r\n");
    ASSERT_TRUE(file.append("rec4\r\n", day));
    EXPECT_EQ(contents(inboxFile), "rec3\r\nrec4\r\n");
}

TEST_F(InboxFileTest, TheFileIsForOwnerAndGroupOnly)
{
    ScopedUmask permissive(0022);
    const QDate day(2024, 5, 17);
    InboxFile file(collector());
    ASSERT_TRUE(file.append("rec1\r\n", day));
    EXPECT_EQ(fileMode(file.path(day)), 0640);
}

} // namespace
