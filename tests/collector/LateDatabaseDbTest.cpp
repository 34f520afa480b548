#include "collector/CollectorService.h"
#include "collector/StopSignal.h"
#include "shared/Database.h"
#include "shared/SiteTable.h"
#include "support/BuiltCollector.h"
#include "support/CollectorProgramDb.h"
#include "support/CuttingRelay.h"
#include "support/EventWait.h"
#include "support/FakePbx.h"
#include "support/LockedTable.h"
#include "support/OpeningStatements.h"
#include "support/TestDatabase.h"
#include "support/TurningAwayRelay.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <unistd.h>

// A collector started before its database answers, or whose site read
// fails otherwise: it reads its sites again, after a back-off, until the
// read succeeds, then connects them; a stop ends it between its tries at
// once, and during a try once the try's limit has passed.
namespace {

const QString Marker = QStringLiteral("LATE DATABASE");
const QString Waiting = QStringLiteral("the collector tries again until the database answers");

// One site, whose PBX listens for the collector's connection.
class LateDatabaseDb : public CollectorProgramDb<QString> {
protected:
    LateDatabaseDb()
        : CollectorProgramDb(Marker)
    {
    }
    QString dbType() const { return GetParam(); }

    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(dbType());
        setUpProgram(dbType());
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_pbx.listen());
        SiteRow site;
        site.ID = 1;
        site.SwitchIP = "127.0.0.1";
        site.SwitchPort = QString::number(m_pbx.port());
        site.PTDatabase = "0";
        SiteTable table(DbConnection);
        ASSERT_TRUE(table.insert(site)) << table.lastError().toStdString();
    }

    FakePbx m_pbx;
};

// The relay turns the site read away twice: the collector says once that
// it waits, and its third try connects the site, whose lines are stored once.
TEST_P(LateDatabaseDb, TheSitesAreConnectedOnceTheDatabaseAnswers)
{
    TurningAwayRelay relay(dbType(), RelayAddress, 2);
    ASSERT_NE(relay.port(), 0);
    const auto collector = BuiltCollector::runByHand(program());
    QString errors;
    const auto said = [&] { return errors += QString::fromLocal8Bit(collector->readAllStandardError()); };

    ASSERT_TRUE(waitUntil([&] { return m_pbx.isConnected(); }, 120000)) << said().toStdString();
    // With the spool empty, the site read's tries are the only connections so far.
    EXPECT_EQ(relay.turnedAway(), 2);
    EXPECT_EQ(relay.passed(), 1);

    QMap<QString, int> once;
    QByteArray bytes;
    for (int i = 0; i < 3; ++i) {
        const QString line = QStringLiteral("%1 %2").arg(Marker).arg(i);
        once[line] = 1;
        bytes += line.toLatin1() + "\n";
    }
    ASSERT_TRUE(m_pbx.write(bytes));
    EXPECT_TRUE(waitUntil([&] { return stored() == once; }, 60000)) << said().toStdString();

    ::kill(pid_t(collector->processId()), SIGTERM);
    ASSERT_TRUE(BuiltCollector::ended(*collector));
    EXPECT_EQ(collector->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(collector->exitCode(), 0);
    EXPECT_EQ(stored(), once);
    said();
    EXPECT_EQ(errors.count(Waiting), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains("The database answers: the sites are read (1) and set up.")) << errors.toStdString();
}

// After the site read, psqlODBC asks the server to describe tblsite's
// columns in a statement of its own. Each such statement, held (the read's
// answer limit gives the connection up) and then cut during the read at a
// start: the read fails, the collector says it tries again, its next try
// connects the site, and the site's lines are stored once.
TEST_P(LateDatabaseDb, ASiteReadThatCannotBeDescribedIsTriedAgain)
{
    CuttingRelay relay(dbType(), RelayAddress);
    ASSERT_NE(relay.port(), 0);
    const QList<QByteArray> driverOwn =
        OpeningStatements::describingStatements(relay, "SELECT * FROM tblsite ORDER BY ID");
    QMap<QString, int> once;
    for (const QByteArray& statement : driverOwn) {
        for (const CuttingRelay::Cut cut : {CuttingRelay::Cut::AnswerHeld, CuttingRelay::Cut::BeforeStatement}) {
            const bool held = cut == CuttingRelay::Cut::AnswerHeld;
            SCOPED_TRACE(statement.toStdString() + (held ? " (held)" : " (cut)"));
            const int connected = m_pbx.connections();
            relay.arm(cut, statement.toUpper(), 1);
            const auto collector = BuiltCollector::runByHand(program());
            QByteArray said;
            ASSERT_TRUE(BuiltCollector::saidOnItsOwnLine(*collector, Waiting.toLatin1(), &said, 120000))
                << said.toStdString();
            EXPECT_EQ(relay.cuts(), 1);
            if (held) {
                EXPECT_TRUE(said.contains(QStringLiteral("The database server %1 did not answer the read of the sites "
                                                         "within %2 seconds.")
                                              .arg(RelayAddress)
                                              .arg(Collector::RawStore::kReadWriteTimeoutS)
                                              .toLatin1()))
                    << said.toStdString();
            }
            ASSERT_TRUE(waitUntil([&] { return m_pbx.connections() > connected && m_pbx.isConnected(); }, 120000))
                << (said + collector->readAllStandardError()).toStdString();

            QByteArray bytes;
            for (int i = 0; i < 3; ++i) {
                const QString line = QStringLiteral("%1 %2").arg(Marker).arg(once.size());
                once[line] = 1;
                bytes += line.toLatin1() + "\n";
            }
            ASSERT_TRUE(m_pbx.write(bytes));
            EXPECT_TRUE(waitUntil([&] { return stored() == once; }, 60000))
                << (said + collector->readAllStandardError()).toStdString();
            ::kill(pid_t(collector->processId()), SIGTERM);
            ASSERT_TRUE(BuiltCollector::ended(*collector, 60000));
            said += collector->readAllStandardError();
            EXPECT_EQ(collector->exitCode(), 0) << said.toStdString();
            EXPECT_EQ(said.count(Waiting.toLatin1()), 1) << said.toStdString();
            EXPECT_TRUE(said.contains("The database answers: the sites are read (1) and set up."))
                << said.toStdString();
        }
    }
    EXPECT_EQ(stored(), once);
}

// A stop while the relay turns every connection away ends the collector at
// once, well within its unit's stop time-out of 30 s.
TEST_P(LateDatabaseDb, AStopBetweenTriesEndsTheCollectorAtOnce)
{
    TurningAwayRelay relay(dbType(), RelayAddress, INT_MAX);
    ASSERT_NE(relay.port(), 0);
    const auto collector = BuiltCollector::runByHand(program());
    // The second try runs from the event loop, which serves the stop.
    ASSERT_TRUE(waitUntil([&] { return relay.turnedAway() >= 2; }, 60000))
        << collector->readAllStandardError().toStdString();

    ::kill(pid_t(collector->processId()), SIGTERM);
    ASSERT_TRUE(BuiltCollector::ended(*collector, 15000));
    EXPECT_EQ(collector->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(collector->exitCode(), 0) << collector->readAllStandardError().toStdString();
    EXPECT_FALSE(m_pbx.isConnected());
}

// The server holds the answer to the site read's statement (its table is
// locked by another session): the try is given up at the connection's
// answer limit (shortened here), and a stop sent while it is held ends the
// collector once the try has ended. The collector connects to the server
// directly: a relay in this process would hide its socket from the watch
// that keeps the limit.
TEST_P(LateDatabaseDb, AHeldSiteReadIsGivenUpAtTheLimitAndAStopWaitsForIt)
{
    constexpr int kAnswerLimitS = 3;
    m_reg.setProductValue("DBIP", serverHost());
    LockedTable locked(dbType(), "tblsite");
    ASSERT_TRUE(locked.held());

    // The collector runs in a thread of its own, as in its program: the try
    // holds that thread, and a stop signal reaches its loop once it ends.
    bool stopped = false;
    QThread* thread = QThread::create([&] {
        Collector::CollectorService collector(m_rig.folder());
        collector.store().setTimeouts(2, kAnswerLimitS);
        Collector::StopSignal stop;
        QObject::connect(&collector, &Collector::CollectorService::settingsRead, &stop,
                         &Collector::StopSignal::orderly);
        QEventLoop loop;
        QObject::connect(&stop, &Collector::StopSignal::received, &loop, [&] {
            collector.stop();
            stopped = true;
            loop.quit();
        });
        collector.Main();
        loop.exec();
    });
    thread->start();
    const bool held = waitUntil([&] { return locked.waiting() == 1; }, 60000);
    EXPECT_TRUE(held);
    if (!held)
        locked.release();
    ::kill(::getpid(), SIGTERM);
    if (!thread->wait(QDeadlineTimer(60000))) {
        ADD_FAILURE() << "the held site read holds the collector past its limit";
        // Let the read go on, so that the collector ends.
        locked.release();
        thread->wait();
    }
    delete thread;

    EXPECT_TRUE(stopped);
    EXPECT_EQ(m_pbx.connections(), 0);
    QFile log(m_rig.folder() + "/DebugLogging.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(log.readAll());
    EXPECT_TRUE(text.contains(Waiting)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("did not answer the read of the sites within %1 seconds").arg(kAnswerLimitS)))
        << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, LateDatabaseDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
