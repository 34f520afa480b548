#include "collector/RawStore.h"
#include "shared/ConnectionString.h"
#include "shared/Recordset.h"
#include "support/CuttingRelay.h"
#include "support/EventWait.h"
#include "support/FakePbx.h"
#include "support/FileTraceLog.h"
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
// it had taken is stored once. And a read of several segments' lines on an
// open connection: each segment is written once, marked with its own store,
// and written again only once the connection it was marked for is gone;
// each line is stored once wherever the connection is cut between them.
// The store runs in a child process (this test program again,
// HeldSpoolSyncChild's test) into which the file trace is preloaded; it
// holds the child at the chosen sync and says so in its log.

using namespace Collector;

namespace {

const QString Site = QStringLiteral("964");
const char* const FolderVariable = "ORVANE_HELD_SYNC_FOLDER";
const char* const ConnectionVariable = "ORVANE_HELD_SYNC_CONNECTION";
const char* const ChunksVariable = "ORVANE_HELD_SYNC_CHUNKS";
const char* const DrainVariable = "ORVANE_HELD_SYNC_DRAIN";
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

// Starts the child in environment (a file trace's): it hands the chunks of
// lines to a store on folder in turn; with drain, it ends once its spool is
// stored.
void startChild(QProcess& child, const QString& folder, const QString& connection, const QList<int>& chunks,
                QProcessEnvironment environment, bool drain = false)
{
    QStringList counts;
    for (int count : chunks)
        counts << QString::number(count);
    environment.insert(FolderVariable, folder);
    environment.insert(ConnectionVariable, connection);
    environment.insert(ChunksVariable, counts.join(','));
    if (drain)
        environment.insert(DrainVariable, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=HeldSpoolSyncChild.DISABLED_Stores"});
    EXPECT_TRUE(child.waitForStarted(kWaitMs));
}

// Each line the child said it handed to its store, once.
QMap<QString, int> takenLines(const QString& output)
{
    QMap<QString, int> taken;
    for (const QString& text : output.split('\n')) {
        const QStringList taking = text.split(' ');
        if (taking.size() != 3 || taking[0] != "taking")
            continue;
        for (int i = 0; i < taking[2].toInt(); ++i)
            taken[line(taking[1].toInt() + i)] = 1;
    }
    return taken;
}

// A server type and a row of a case table; the site's rows are removed
// before and after.
class SiteLinesDb : public ::testing::TestWithParam<std::tuple<QString, int>> {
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
    int row() const { return std::get<1>(GetParam()); }
    void clean() { Recordset(DbConnection).execute("DELETE FROM tblrawdata WHERE SiteID = ?", {Site}); }

    TempRegistry m_reg;
};

class HeldSpoolSyncDb : public SiteLinesDb {
protected:
    const Case& kase() const { return Cases[row()]; }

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
        const FileTraceLog trace(QFileInfo(folder).path() + "/trace.log", folder);
        QProcessEnvironment environment = trace.environment();
        environment.insert("ORVANE_TRACE_HOLD", QString::number(hold));
        QProcess child;
        startChild(child, folder, connectionString(dbType(), port), kase().chunks, environment);

        Run result;
        const auto traced = [&trace] {
            QFile file(trace.path());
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
        result.taken = takenLines(result.output);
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

// A read of three segments' lines, after a line stored on the connection
// (the collector's store keeps it open): where the relay cuts it.
struct SegmentsCase {
    const char* what;
    // The cut, at the read's store of the nth segment (1 the first); 0 for none.
    int segment;
    CuttingRelay::Cut cut;
    // How many times each of the read's segments is written again.
    QList<int> rewrites;
};

const SegmentsCase SegmentsCases[] = {
    // Each segment written once, marked with its own store.
    {"NoCut", 0, CuttingRelay::Cut::BeforeStatement, {0, 0, 0}},
    // The second segment's store never starts: the segment loses its mark
    // (rolled back), and it and the third are marked with stores of the
    // next connection.
    {"CutBetweenTheFirstAndSecondSegment", 2, CuttingRelay::Cut::BeforeStatement, {0, 2, 1}},
    // The server committed the second segment's store, its answer lost: the
    // settled segment is written without its stored rows, and the third is
    // marked with a store of the next connection.
    {"TheSecondSegmentsCommitAnswerLost", 2, CuttingRelay::Cut::AfterCommitSent, {0, 1, 1}},
};

class SpooledSegmentsDb : public SiteLinesDb {
protected:
    const SegmentsCase& kase() const { return SegmentsCases[row()]; }
};

TEST_P(SpooledSegmentsDb, EachSegmentIsWrittenOnceWithItsStoresMark)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Collector");
    ASSERT_TRUE(QDir().mkpath(folder));
    const FileTraceLog trace(dir.filePath("trace.log"), folder, true);
    CuttingRelay relay(dbType());
    relay.recordStatements(trace.path());
    if (kase().segment > 0) {
        // The token of each store is its first statement; the line before
        // the read is a store of its own.
        const QByteArray token = "INSERT INTO tblrawstores";
        QList<CuttingRelay::Step> steps(kase().segment, {CuttingRelay::Cut::Pass, token});
        steps.append({kase().cut, token});
        relay.arm(steps, 1);
    }
    QProcess child;
    startChild(child, folder, connectionString(dbType(), relay.port()), {1, 2 * Spool::kRowsPerSegment + 3},
               trace.environment(), true);
    ASSERT_TRUE(child.waitForFinished(kWaitMs));
    const QString output = QString::fromLocal8Bit(child.readAll());
    SCOPED_TRACE(output.toStdString());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(relay.cuts(), kase().segment > 0 ? 1 : 0);

    // The spool's segments in the order they were made: the line's, then the read's.
    QStringList segments;
    QMap<QString, int> rewrites;
    for (const QString& step : trace.lines()) {
        const QStringList parts = step.split(' ');
        if (parts.value(0) == "write" && parts.value(1).endsWith(".dat") && !segments.contains(parts[1]))
            segments << parts[1];
        if (parts.value(0) == "rename")
            ++rewrites[parts.value(2)];
    }
    ASSERT_EQ(segments.size(), 4) << trace.lines().join('\n').toStdString();
    QList<int> read;
    for (const QString& segment : segments.mid(1))
        read << rewrites.value(segment);
    EXPECT_EQ(read, kase().rewrites) << trace.lines().join('\n').toStdString();
    // All three are written and synced, the folder last, before the read's first statement.
    EXPECT_TRUE(trace.inOrder({"write " + segments[1] + " *", "fdatasync " + segments[3], "fsync " + folder,
                               "statement *"}));

    EXPECT_TRUE(Spool(folder).isEmpty());
    const QStringList odd = StoredLines::notOnce(Site, takenLines(output));
    EXPECT_TRUE(odd.isEmpty()) << odd.size() << " lines stored other than once, such as " << odd.value(0).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, SpooledSegmentsDb,
                         testing::Combine(testing::ValuesIn(TestDatabase::ServerTypes),
                                          testing::Range(0, int(std::size(SegmentsCases)))),
                         [](const testing::TestParamInfo<std::tuple<QString, int>>& info) {
                             return TestDatabase::serverName(std::get<0>(info.param)).toStdString() + "_"
                                 + SegmentsCases[std::get<1>(info.param)].what;
                         });

// The child's side: hands each chunk of lines to a store in turn, saying on
// its output which lines it takes before it hands them over; asked to, it
// then stores what its spool keeps, trying again at short intervals.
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
    if (!qEnvironmentVariableIsEmpty(DrainVariable)) {
        store.setRetryWaits(50, 200);
        EXPECT_TRUE(waitUntil([&] { return !store.hasSpooled(); }, kWaitMs));
    }
}

} // namespace
