/*
 * Checks the debug log file: its fixed header and its lines ending in CR LF, appending when the
 * log is opened a second time, the file mode it is created with, and failure on a missing folder.
 */
#include "shared/DebugLog.h"

#include "platform/Clock.h"
#include "support/FileMode.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DebugLog, AppendsHeaderAndLinesWithCrLf)
{
    QTemporaryDir dir;
    // A fixed clock makes the header's date (day first) and time known.
    Clock::setFixed(QDateTime(QDate(2017, 3, 12), QTime(9, 7, 45)));
    {
        DebugLog log;
        ASSERT_TRUE(log.open(dir.path(), "Orvane Collector Service", "1.16.0"));
        log.write("Getting Raw Data");
    }
    {
        DebugLog log; // a second start appends
        ASSERT_TRUE(log.open(dir.path(), "Orvane Collector Service", "1.16.0"));
    }
    // Reset so later tests see the real time.
    Clock::reset();

    QFile f(dir.filePath("DebugLogging.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray header = "###Orvane Debug Logging Enabled###\r\n"
                              "###Date Started: 12/03/2017###\r\n"
                              "###Time Started: 09:07:45###\r\n"
                              "###Checking Component Version...###\r\n"
                              "###V:1.16.0###\r\n"
                              "###Component Name: Orvane Collector Service###\r\n"
                              "###Begin Service Output...###\r\n"
                              "\r\n";
    // The second open writes its header after the first run's line, so the file is appended to,
    // not replaced.
    EXPECT_EQ(f.readAll(), header + "Getting Raw Data\r\n" + header);
}

TEST(DebugLog, TheLogIsForOwnerAndGroupOnly)
{
    QTemporaryDir dir;
    // A umask of 0022 would leave the file readable by others; the mode must still come out as
    // 0640.
    ScopedUmask permissive(0022);
    DebugLog log;
    ASSERT_TRUE(log.open(dir.path(), "Orvane Collector Service", "1.16.0"));
    EXPECT_EQ(fileMode(dir.filePath(DebugLog::FileName)), 0640);
}

TEST(DebugLog, MissingFolderIsReported)
{
    DebugLog log;
    QString error;
    EXPECT_FALSE(log.open("/nonexistent/folder", "x", "1", &error));
    EXPECT_FALSE(error.isEmpty());
    // Writing to a log that never opened is accepted and does nothing visible.
    log.write("ignored"); // no crash while closed
}
