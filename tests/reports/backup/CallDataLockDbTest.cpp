#include "reports/backup/CallDataLock.h"

#include "reports/backup/ArchiveCalls.h"
#include "reports/backup/BackupTables.h"
#include "shared/CallFieldNames.h"
#include "shared/CollectorService.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/RunLock.h"
#include "support/ScopedEnv.h"
#include "support/StandInDaemon.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"
#include "zip/ZipCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

using namespace Reports;

// The archive and a restore of the processed call data on both real servers,
// the restore in a process of its own as the backup and restore window runs
// it: whichever starts second refuses, names the other and changes nothing,
// so every call ends exactly once, in the table or in the archive file.
namespace {

constexpr int Calls = 20000;
const QString ArchivedYear = QStringLiteral("2025");
const QString RestoreRunning = QStringLiteral("A restore of Processed Call Data is running");
const QString ArchiveRunning = QStringLiteral("An archive of call data is running");

class CallDataLockDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(m_root.isValid() && m_work.isValid() && m_target.isValid());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        ASSERT_TRUE(m_kept.keep());
        ASSERT_TRUE(KeptBackupTables::empty());
    }

    void TearDown() override
    {
        StandInDaemon::killAll(collectorProgram());
        if (!DbConnection.isEmpty())
            EXPECT_TRUE(m_kept.putBack());
        CloseDatabase();
    }

    QString collectorProgram() const { return QDir(m_root.path()).filePath("Collector/orvane_collector"); }

    // Calls of the archived year, each known by its own OrigNum.
    static void storeCalls()
    {
        const SqlDialect dialect = *Database::dialect(DbConnection);
        QStringList columns;
        for (const QString& name : callColumns())
            columns.append(dialect.name(name));
        constexpr int PerStatement = 100;
        for (int first = 0; first < Calls; first += PerStatement) {
            QStringList rows;
            QVariantList values;
            for (int n = first; n < first + PerStatement; ++n) {
                rows.append("(" + QStringList(15, "?").join(", ") + ")");
                values << QStringLiteral("%1/%2/%3").arg(n % 28 + 1, 2, 10, QLatin1Char('0')).arg(n % 12 + 1, 2, 10, QLatin1Char('0')).arg(ArchivedYear)
                       << "09:15"
                       << "00:01:05"
                       << "2001"
                       << "003" << key(n) << "0207 946" << 0 << 0 << 1 << 0 << 0
                       << "T1" << QString() << "001";
            }
            PreparedStatement insert(DbConnection);
            ASSERT_TRUE(insert.run(QStringLiteral("INSERT INTO tblphonedata (%1) VALUES %2")
                                       .arg(columns.join(", "), rows.join(", ")),
                                   values))
                << insert.lastError().toStdString();
        }
    }
    static QString key(int n) { return QStringLiteral("K%1").arg(n, 6, 10, QLatin1Char('0')); }
    static QStringList allKeys()
    {
        QStringList keys;
        for (int n = 0; n < Calls; ++n)
            keys.append(key(n));
        return keys;
    }

    static QStringList tableKeys()
    {
        PreparedStatement select(DbConnection);
        EXPECT_TRUE(select.run(QStringLiteral("SELECT %1 FROM tblphonedata")
                                   .arg(Database::columnName(DbConnection, QStringLiteral("OrigNum")))));
        QStringList keys;
        while (select.query().next())
            keys.append(select.query().value(0).toString());
        keys.sort();
        return keys;
    }

    // The OrigNum of each call line of the archive file (the seventh value;
    // none before it holds a blank).
    static QStringList fileKeys(const QString& path)
    {
        QStringList keys;
        if (!QFileInfo::exists(path))
            return keys;
        qint64 number = 0;
        const ZipResult read = readMemberLines(path, ArchiveCalls::MemberName, [&](const QByteArray& line) {
            if (++number > 2)
                keys.append(QString::fromLatin1(line.split(' ').value(6)));
            return true;
        });
        EXPECT_TRUE(read) << read.error.toStdString();
        keys.sort();
        return keys;
    }

    static ArchiveChoices toFile(const QString& location)
    {
        return {{ArchivePeriod::Kind::EntireYear, ArchivedYear, {}, {}}, ArchiveDestination::ToFile, QStringLiteral("calls"), location};
    }

    // The archive on a connection of its own thread, as the window's job runs it.
    std::thread archiveOnItsThread(const QString& location, ArchiveOutcome* outcome)
    {
        const Services::Service collector = collectorService(m_root.path());
        return std::thread([location, outcome, collector] {
            const QString connection = QStringLiteral("ArchiveBesideRestore");
            QString error;
            if (!Database::openConnection(DatabaseSettings::read(), connection, &error)) {
                outcome->failure = error;
                return;
            }
            ArchiveCalls archive(toFile(location), collector);
            *outcome = archive.run(connection, [](qint64, qint64) {});
            Database::closeConnection(connection);
        });
    }

    static void startRestore(QProcess& restore, const QString& path)
    {
        restore.start(ORVANE_TEST_RESTORE, {"--calls", path});
        ASSERT_TRUE(restore.waitForStarted());
    }

    QTemporaryDir m_root;   // the installation, with its Collector folder
    QTemporaryDir m_work;   // the user's private work folders
    QTemporaryDir m_target; // where archive files go
    ScopedEnv m_backend{"ORVANE_SERVICE_BACKEND", QByteArray("pidfile")};
    ScopedEnv m_runtime{"XDG_RUNTIME_DIR", m_work.path().toUtf8()};
    TempRegistry m_registry;
    KeptBackupTables m_kept;
};

// A restore of the calls and an archive of their year To File, the second
// started 0 to 1.5 s after the first, in both orders. Whatever the timing:
// a refused run names the other and leaves no trace, a run that says it
// archived N calls wrote N lines, no call is in the file twice, and every
// call is once in the table or the file (or, where the restore ran after
// the archive, in both, as restoring an older backup does).
TEST_P(CallDataLockDb, AnArchiveAndARestoreOfTheCallsNeverWriteACallTwice)
{
    storeCalls();
    const QString backup = QDir(m_target.path()).filePath("calls.ovb");
    ASSERT_TRUE(Backup::writeBackup(backup, {true, false, false}, DbConnection).written);
    const QStringList everyCall = allKeys();

    const struct {
        bool restoreFirst;
        int gapMs;
    } cases[] = {{true, 0}, {true, 300}, {true, 800}, {true, 1500}, {false, 0}, {false, 300}, {false, 800}, {false, 1500}};
    int refusals = 0;
    for (const auto& c : cases) {
        const std::string what = std::string(c.restoreFirst ? "restore" : "archive") + " first, then the other after "
            + std::to_string(c.gapMs) + " ms";
        SCOPED_TRACE(what);
        ASSERT_TRUE(PreparedStatement(DbConnection).run("DELETE FROM tblphonedata"));
        storeCalls();
        const QString location =
            QDir(m_target.path()).filePath(QStringLiteral("%1-%2.ovf").arg(c.restoreFirst).arg(c.gapMs));

        QProcess restore;
        ArchiveOutcome archived;
        std::thread archive;
        if (c.restoreFirst) {
            startRestore(restore, backup);
            QThread::msleep(c.gapMs);
            archive = archiveOnItsThread(location, &archived);
        } else {
            archive = archiveOnItsThread(location, &archived);
            QThread::msleep(c.gapMs);
            startRestore(restore, backup);
        }
        archive.join();
        ASSERT_TRUE(restore.waitForFinished(240000));

        const QString restoreSaid = QString::fromLocal8Bit(restore.readAllStandardError());
        const bool restoreRan = restore.exitCode() == 0;
        if (!restoreRan) {
            EXPECT_EQ(restore.exitCode(), 3) << restoreSaid.toStdString();
            EXPECT_TRUE(restoreSaid.startsWith(ArchiveRunning + ". Nothing was restored")) << restoreSaid.toStdString();
        }
        const bool archiveRan = !archived.failed();
        if (!archiveRan) {
            EXPECT_TRUE(archived.refused) << archived.failure.toStdString();
            EXPECT_TRUE(archived.failure.startsWith(RestoreRunning + ". Nothing was archived"))
                << archived.failure.toStdString();
            EXPECT_FALSE(QFileInfo::exists(location));
        }
        refusals += int(!restoreRan) + int(!archiveRan);

        const QStringList inFile = fileKeys(location);
        const QStringList inTable = tableKeys();
        EXPECT_EQ(archived.archived, inFile.size());
        EXPECT_EQ(QSet<QString>(inFile.cbegin(), inFile.cend()).size(), inFile.size()) << "a call in the file twice";
        EXPECT_EQ(QSet<QString>(inTable.cbegin(), inTable.cend()).size(), inTable.size()) << "a call in the table twice";
        if (restoreRan && archiveRan) {
            // One after the other: the archive took every call, and the
            // restore, when it came second, put them all back.
            EXPECT_EQ(inFile, everyCall);
            EXPECT_TRUE(inTable.isEmpty() || inTable == everyCall) << inTable.size() << " calls in the table";
        } else {
            QStringList both = inFile + inTable;
            both.sort();
            EXPECT_EQ(both, everyCall) << inFile.size() << " in the file, " << inTable.size() << " in the table";
        }
    }
    std::cout << refusals << " of the runs were refused for the other\n";
}

// Either run, finding the other's lock held, refuses before it touches
// anything: the archive before it stops the collector or writes a file, the
// restore before it reads its file.
TEST_P(CallDataLockDb, TheSecondRunRefusesAtOnceNamingTheFirst)
{
    storeCalls();
    const QString backup = QDir(m_target.path()).filePath("calls.ovb");
    ASSERT_TRUE(Backup::writeBackup(backup, {true, false, false}, DbConnection).written);
    ASSERT_TRUE(PreparedStatement(DbConnection).run(QStringLiteral("DELETE FROM tblphonedata WHERE %1 > 'K000099'").arg(Database::columnName(DbConnection, "OrigNum"))));
    const QStringList before = tableKeys();
    ASSERT_EQ(before.size(), 100);

    {
        RunLock restoring;
        QString error;
        ASSERT_TRUE(takeCallDataLock(CallDataRun::Restore, DbConnection, &restoring, &error)) << error.toStdString();
        ASSERT_TRUE(StandInDaemon::copyTo(collectorProgram()));
        ASSERT_TRUE(Services::start(collectorService(m_root.path()), 5000));
        const auto collector = StandInDaemon::waitStarted(collectorProgram());
        ASSERT_TRUE(collector);
        const QString location = QDir(m_target.path()).filePath("refused.ovf");
        ArchiveOutcome outcome;
        archiveOnItsThread(location, &outcome).join();
        EXPECT_TRUE(outcome.refused);
        EXPECT_EQ(outcome.failure, RestoreRunning + ". Nothing was archived; start the archive again when it has "
                                                    "finished.");
        EXPECT_EQ(outcome.rowsRead, 0);
        EXPECT_FALSE(QFileInfo::exists(location));
        EXPECT_TRUE(StandInDaemon::running(collector->pid, collectorProgram())) << "the collector was stopped";
        EXPECT_EQ(tableKeys(), before);
    }
    {
        RunLock archiving;
        QString error;
        ASSERT_TRUE(takeCallDataLock(CallDataRun::Archive, DbConnection, &archiving, &error)) << error.toStdString();
        QProcess restore;
        startRestore(restore, backup);
        ASSERT_TRUE(restore.waitForFinished(60000));
        EXPECT_EQ(restore.exitCode(), 3);
        EXPECT_EQ(QString::fromLocal8Bit(restore.readAllStandardError()).trimmed(),
                  ArchiveRunning + ". Nothing was restored; start the restore again when it has finished.");
        EXPECT_EQ(tableKeys(), before);
    }
    // A second of the same kind is refused as well, and the lock goes with
    // its holder.
    {
        RunLock first;
        RunLock second;
        QString error;
        ASSERT_TRUE(takeCallDataLock(CallDataRun::Archive, DbConnection, &first, &error)) << error.toStdString();
        EXPECT_FALSE(takeCallDataLock(CallDataRun::Archive, DbConnection, &second, &error));
        EXPECT_EQ(error, ArchiveRunning + ". Nothing was archived; start the archive again when it has finished.");
        EXPECT_FALSE(second.held());
        first.release();
        EXPECT_TRUE(takeCallDataLock(CallDataRun::Restore, DbConnection, &second, &error)) << error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, CallDataLockDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
