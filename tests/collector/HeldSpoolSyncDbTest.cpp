#include "collector/RawStore.h"
#include "shared/ConnectionString.h"
#include "shared/Recordset.h"
#include "support/CuttingRelay.h"
#include "support/EventWait.h"
#include "support/FakePbx.h"
#include "support/StoredLines.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>

// A store of lines the collector has taken, held at each sync its spool
// makes in turn and killed there (SIGKILL), then started again: each line
// it had taken is stored once. The store runs in a child process (this test
// program again, HeldSpoolSyncChild's test) into which the file trace is
// preloaded; it holds the child at the chosen sync and says so in its log.

using namespace Collector;

namespace {

const QString Site = QStringLiteral("964");
const char* const FolderVariable = "ORVANE_HELD_SYNC_FOLDER";
const char* const ConnectionVariable = "ORVANE_HELD_SYNC_CONNECTION";
const char* const ChunksVariable = "ORVANE_HELD_SYNC_CHUNKS";
constexpr int kWaitMs = 120000;

QString line(int i)
{
    return QStringLiteral("HELD SYNC %1").arg(i);
}

// The database the child stores in.
enum class Server {
    Answering,
    Refusing,  // nothing listens at its port
    InsertHeld // the relay holds the answer to the first INSERT
};

struct Case {
    const char* what;
    Server server;
    QList<int> chunks; // the lines handed to the store together, in turn
};

const Case Cases[] = {
    {"LinesStoredWithTheDatabaseAnswering", Server::Answering, {3}},
    {"ThreeLinesAtOnceAfterAFirstKeptWhileTheDatabaseRefuses", Server::Refusing, {1, 3}},
    {"MoreThanASegmentAtOnceKilledInTheFirstPartsStore", Server::InsertHeld, {Spool::kRowsPerSegment + 2}},
};

QString connectionString(const QString& dbType, int port = 0)
{
    const QString product =
        ConnectionString::forProduct(dbType, "127.0.0.1", "ORVUSER", TestDatabase::fixtureValue("DefaultSQLPass"));
    return port == 0 ? product : product + ";PORT=" + QString::number(port);
}

class HeldSpoolSyncDb : public ::testing::TestWithParam<std::tuple<QString, int>> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(dbType());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, dbType()));
        clean();
    }

    void TearDown() override
    {
        if (!DbConnection.isEmpty())
            clean();
        CloseDatabase();
    }

    QString dbType() const { return std::get<0>(GetParam()); }
    const Case& kase() const { return Cases[std::get<1>(GetParam())]; }
    void clean() { Recordset(DbConnection).execute("DELETE FROM tblrawdata WHERE SiteID = ?", {Site}); }

    struct Run {
        bool held = false; // at the sync; otherwise at the relay, or not at all
        QString output;
        QMap<QString, int> taken; // each line the child handed to its store, once
    };

    // The child stores the case's lines, held at its spool's hold-th sync;
    // killed once held there, or once the relay holds its INSERT.
    Run run(int hold, const QString& folder)
    {
        std::unique_ptr<CuttingRelay> relay;
        int port = 0;
        if (kase().server == Server::InsertHeld) {
            relay = std::make_unique<CuttingRelay>(dbType());
            relay->arm(CuttingRelay::Cut::AnswerHeld, "INSERT INTO tblrawdata", 1);
            port = relay->port();
        } else if (kase().server == Server::Refusing) {
            port = FakePbx::freePort();
        }
        QStringList chunks;
        for (int count : kase().chunks)
            chunks << QString::number(count);
        const QString trace = QFileInfo(folder).path() + "/trace.log";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(FolderVariable, folder);
        environment.insert(ConnectionVariable, connectionString(dbType(), port));
        environment.insert(ChunksVariable, chunks.join(','));
        environment.insert("LD_PRELOAD", ORVANE_FILE_TRACE);
        environment.insert("ORVANE_TRACE_LOG", trace);
        environment.insert("ORVANE_TRACE_MATCH", folder);
        environment.insert("ORVANE_TRACE_HOLD", QString::number(hold));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_also_run_disabled_tests", "--gtest_filter=HeldSpoolSyncChild.DISABLED_Stores"});
        EXPECT_TRUE(child.waitForStarted(kWaitMs));

        Run result;
        const auto traced = [&trace] {
            QFile file(trace);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        EXPECT_TRUE(waitUntil(
            [&] {
                return traced().contains("held ") || (relay && relay->cuts() > 0)
                    || child.state() == QProcess::NotRunning;
            },
            kWaitMs));
        result.held = traced().contains("held ");
        if (child.state() != QProcess::NotRunning) {
            ::kill(pid_t(child.processId()), SIGKILL);
            EXPECT_TRUE(child.waitForFinished(kWaitMs));
        } else {
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(child.exitCode(), 0);
        }
        if (relay && !result.held) {
            EXPECT_EQ(relay->cuts(), 1) << "the relay did not hold the store";
        }
        result.output = QString::fromLocal8Bit(child.readAll());
        for (const QString& text : result.output.split('\n')) {
            const QStringList taking = text.split(' ');
            if (taking.size() != 3 || taking[0] != "taking")
                continue;
            for (int i = 0; i < taking[2].toInt(); ++i)
                result.taken[line(taking[1].toInt() + i)] = 1;
        }
        return result;
    }

    // The collector started again on the folder, with the database
    // answering, until its spool is empty.
    void restart(const QString& folder)
    {
        RawStore store(folder);
        store.setConnectionString(connectionString(dbType()));
        store.retryTimer().setInterval(50);
        store.drain();
        EXPECT_TRUE(waitUntil([&] { return !store.hasSpooled(); }, kWaitMs));
    }

    TempRegistry m_reg;
};

// Each sync in turn, up to a run that makes fewer syncs than the hold: that
// run ends by itself, or where the relay holds its store.
TEST_P(HeldSpoolSyncDb, EachLineTakenIsStoredOnceAfterAKillAtAnySync)
{
    for (int hold = 1; hold <= 64; ++hold) {
        SCOPED_TRACE("held at sync " + std::to_string(hold));
        clean();
        QTemporaryDir dir;
        const QString folder = dir.filePath("Collector");
        ASSERT_TRUE(QDir().mkpath(folder));
        const Run result = run(hold, folder);
        SCOPED_TRACE(result.output.toStdString());
        EXPECT_FALSE(result.taken.isEmpty()) << "the child took no line";
        restart(folder);
        const QStringList odd = StoredLines::notOnce(Site, result.taken);
        EXPECT_TRUE(odd.isEmpty()) << odd.size() << " lines of " << result.taken.size()
                                   << " stored other than once, such as " << odd.value(0).toStdString();
        if (!result.held || HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, HeldSpoolSyncDb,
                         testing::Combine(testing::ValuesIn(TestDatabase::ServerTypes),
                                          testing::Range(0, int(std::size(Cases)))),
                         [](const testing::TestParamInfo<std::tuple<QString, int>>& info) {
                             return TestDatabase::serverName(std::get<0>(info.param)).toStdString() + "_"
                                 + Cases[std::get<1>(info.param)].what;
                         });

// The child's side: hands each chunk of lines to a store in turn, saying on
// its output which lines it takes before it hands them over.
TEST(HeldSpoolSyncChild, DISABLED_Stores)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty(FolderVariable)) << "run by HeldSpoolSyncDb in a process of its own";
    RawStore store(qEnvironmentVariable(FolderVariable));
    store.setConnectionString(qEnvironmentVariable(ConnectionVariable));
    int taken = 0;
    for (const QString& chunk : qEnvironmentVariable(ChunksVariable).split(',')) {
        const int count = chunk.toInt();
        QList<CapturedRecord> rows;
        for (int i = 0; i < count; ++i)
            rows.append({Site, line(taken + i), {}});
        std::printf("taking %d %d\n", taken, count);
        std::fflush(stdout);
        store.StoreChunk(rows);
        taken += count;
    }
}

} // namespace
