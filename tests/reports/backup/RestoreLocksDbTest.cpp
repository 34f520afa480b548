#include "reports/backup/RestoreLocks.h"

#include "reports/backup/BackupTables.h"
#include "shared/DailyTasks.h"
#include "shared/RunLock.h"
#include "support/Mitel3300Record.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Reports;

// A restore and the real processor at the same time, on the real servers:
// the restore holds the loaders' run locks for its whole run, so the
// processor, started while it runs, ends without moving a row, and the
// tables hold what the file holds.
namespace {

constexpr int Calls = 3000;
constexpr int RawRows = 500;

class RestoreLocksDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        ASSERT_TRUE(m_kept.keep());
        ASSERT_TRUE(KeptBackupTables::empty());
        m_reg.setProductValue("Set", "A");
        m_reg.setProductValue("LostCalls", "0");
    }

    void TearDown() override
    {
        if (!DbConnection.isEmpty())
            EXPECT_TRUE(m_kept.putBack());
        CloseDatabase();
    }

    static void run(const QString& sql, const QVariantList& binds = {})
    {
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.execute(sql, binds)) << rs.lastError().toStdString();
    }

    static int count(const QString& table)
    {
        Recordset rs(DbConnection);
        return rs.open("SELECT COUNT(*) FROM " + table) ? rs.field(0).toInt() : -1;
    }

    // A Mitel 3300 site (041) with its calls stored and, not yet processed,
    // raw lines of one call each, which the processor would move.
    static void seed()
    {
        run("INSERT INTO tblsite (ID, Name, SystemCode) VALUES (41, 'Restore site', '1')");
        for (int first = 0; first < Calls; first += 250) {
            QStringList rows;
            QVariantList binds;
            for (int i = first; i < first + 250; ++i) {
                rows << "('05/03/2024', '09:15', '00:01:02', ?, '041')";
                binds << QString::number(2000 + i % 500);
            }
            run("INSERT INTO tblphonedata (Date, Time, Duration, Extension, Site) VALUES " + rows.join(", "), binds);
        }
        const QString data = Mitel3300Record().sent();
        for (int first = 0; first < RawRows; first += 250) {
            QVariantList binds;
            for (int i = 0; i < 250; ++i)
                binds << data << "041";
            run("INSERT INTO tblrawdata (Data, SiteID) VALUES " + QStringList(250, "(?, ?)").join(", "), binds);
        }
    }

    // The built processor in the test's folder, which is then its own.
    QString processor()
    {
        const QString copy = m_dir.filePath("orvane_processor");
        if (!QFile::exists(copy))
            EXPECT_TRUE(QFile::copy(QStringLiteral(ORVANE_BINARY_DIR "/loaders/orvane_processor"), copy));
        return copy;
    }

    QTemporaryDir m_dir;
    TempRegistry m_reg;
    KeptBackupTables m_kept;
};

// A backup restored onto the database it came from, whose raw lines the
// processor has not moved yet. The processor is started as the restore
// begins and given time to do its work before the restore goes on: without
// the locks it moves the raw lines into calls that the restore does not
// replace, so those calls are there twice.
TEST_P(RestoreLocksDb, TheProcessorStartedDuringARestoreMovesNothing)
{
    seed();
    const QString path = m_dir.filePath("calls.ovb");
    ASSERT_TRUE(Backup::writeBackup(path, {true, true, false}, DbConnection).written);

    QProcess loader;
    loader.setWorkingDirectory(m_dir.path());
    bool started = false;
    const auto startLoader = [&](qint64) {
        if (started)
            return;
        started = true;
        loader.start(processor(), {});
        // Time to do its work, or to wait for a row the restore holds.
        loader.waitForFinished(10000);
    };
    Backup::RestoreSummary summary;
    QString error;
    ASSERT_TRUE(Backup::restoreHoldingLoaderLocks(path, {true, true, false}, DbConnection, &summary, &error,
                                                  startLoader))
        << error.toStdString();
    ASSERT_TRUE(started);
    ASSERT_TRUE(loader.state() == QProcess::NotRunning || loader.waitForFinished(60000));
    EXPECT_TRUE(summary.clean()) << summary.reasons.join("\n").toStdString();
    // The processor's status for a run that found another holding its lock.
    const QByteArray said = loader.readAllStandardError();
    EXPECT_EQ(loader.exitCode(), 2) << said.toStdString();
    EXPECT_TRUE(said.contains("in progress")) << said.toStdString();

    EXPECT_EQ(count("tblphonedata"), Calls);
    EXPECT_EQ(count("tblrawdata"), RawRows);
}

// A restore that finds a loader running starts nothing: the file is not
// read, and the message names the loader.
TEST_P(RestoreLocksDb, ARestoreFindingALoaderRunningTouchesNothing)
{
    seed();
    const QString path = m_dir.filePath("calls.ovb");
    ASSERT_TRUE(Backup::writeBackup(path, {true, true, false}, DbConnection).written);
    run("DELETE FROM tblphonedata");
    for (const DailyTask& task : {ProcessorDailyTask, ImporterDailyTask}) {
        RunLock loader;
        ASSERT_EQ(loader.takeBeside(task.name, DbConnection), RunLock::Result::Taken) << loader.error().toStdString();
        Backup::RestoreSummary summary;
        QString error;
        qint64 lines = 0;
        EXPECT_FALSE(Backup::restoreHoldingLoaderLocks(path, {true, true, false}, DbConnection, &summary, &error,
                                                       [&lines](qint64 read) { lines = read; }));
        EXPECT_TRUE(error.contains("The " + task.name + " is running")) << error.toStdString();
        EXPECT_TRUE(error.contains("Nothing was restored")) << error.toStdString();
        EXPECT_EQ(lines, 0);
        EXPECT_EQ(count("tblphonedata"), 0);
        EXPECT_EQ(count("tblrawdata"), RawRows);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, RestoreLocksDb, testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
