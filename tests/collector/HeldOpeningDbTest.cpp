#include "collector/RawStore.h"
#include "shared/ConnectionString.h"
#include "shared/DebugLog.h"
#include "shared/Recordset.h"
#include "support/BuiltCollector.h"
#include "support/CollectorRig.h"
#include "support/CuttingRelay.h"
#include "support/EmptySiteTable.h"
#include "support/EventWait.h"
#include "support/FakePbx.h"
#include "support/OpeningStatements.h"
#include "support/StandInDaemon.h"
#include "support/StoreRetries.h"
#include "support/RawLines.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

// A store whose connection's opening the server never answers (it took the
// connection, then holds its answer to a statement the drivers send as the
// connection opens): the opening is given up at the store's limit as a
// failed opening, its lines wait in the spool and are stored once later,
// and a stop ends the collector in order meanwhile.
using namespace Collector;

namespace {

const QString Marker = QStringLiteral("HELD OPENING");
constexpr int kLines = 5;

class HeldOpeningDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        clean();
    }

    void TearDown() override
    {
        if (DbConnection.isEmpty())
            return;
        clean();
        CloseDatabase();
    }

    void clean() { Recordset(DbConnection).execute("DELETE FROM tblrawdata WHERE Data LIKE ?", {Marker + "%"}); }

    static QStringList lines()
    {
        QStringList all;
        for (int i = 0; i < kLines; ++i)
            all << QStringLiteral("%1 %2").arg(Marker).arg(i);
        return all;
    }

    static QMap<QString, int> eachOnce()
    {
        QMap<QString, int> once;
        for (const QString& line : lines())
            once[line] = 1;
        return once;
    }

    CuttingRelay::Protocol protocol() const
    {
        return GetParam() == "3" ? CuttingRelay::Protocol::PostgreSql : CuttingRelay::Protocol::MariaDb;
    }

    TempRegistry m_reg;
};

// The store's limits shortened to 2 seconds for connecting and 3 for each
// answer; the relay holds the last statement of the store's opening.
TEST_P(HeldOpeningDb, TheStoreGivesTheOpeningUpAndStoresItsLinesOnceLater)
{
    CuttingRelay relay(protocol(), quint16(TestDatabase::port(GetParam())));
    ASSERT_NE(relay.port(), 0);
    const QString connection =
        ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER", TestDatabase::fixtureValue("DefaultSQLPass"))
        + ";PORT=" + QString::number(relay.port());
    const QByteArray statement = OpeningStatements::holdLast(relay, 1, connection);
    ASSERT_FALSE(statement.isEmpty());
    SCOPED_TRACE(statement.toStdString());

    QTemporaryDir folder;
    DebugLog log;
    ASSERT_TRUE(log.open(folder.path(), "Orvane Collector Service", "1.16.0"));
    RawStore store(folder.path());
    store.setConnectionString(connection);
    store.setTimeouts(2, 3);
    store.setDebugLog(&log);
    QList<CapturedRecord> records;
    for (const QString& line : lines())
        records << CapturedRecord{"001", line, {}};
    EXPECT_FALSE(store.StoreChunk(records));
    EXPECT_EQ(relay.cuts(), 1);
    EXPECT_TRUE(store.hasSpooled());
    EXPECT_TRUE(store.isOffline());
    QFile logged(folder.filePath(DebugLog::FileName));
    ASSERT_TRUE(logged.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(logged.readAll());
    EXPECT_TRUE(text.contains("Data Not Added! The database server 127.0.0.1 did not answer within 3 seconds while "
                              "the connection opened. Kept for a later try.\r\n"))
        << text.toStdString();

    // The next try's opening is answered.
    retryUntil(store, [&] { return !store.hasSpooled(); });
    EXPECT_FALSE(store.hasSpooled());
    store.close();
    EXPECT_EQ(RawLines::counted(Marker), eachOnce());
}

// The built collector, its store's opening held at its last statement, is
// stopped (SIGTERM): it ends in order, with status 0, within the 30 seconds
// its unit gives a stop, and its lines wait in the spool for its next start.
TEST_P(HeldOpeningDb, AStopWhileTheStoresOpeningIsHeldEndsTheCollector)
{
    constexpr const char* RelayAddress = "127.0.0.2";
    CollectorRig rig{""};
    const QString program = rig.folder() + "/orvane_collector";
    ASSERT_TRUE(BuiltCollector::copyTo(program));
    rig.configure(m_reg);
    m_reg.setProductValue("DBIP", RelayAddress);
    EmptySiteTable sites;
    ASSERT_TRUE(sites.ready());
    CuttingRelay relay(GetParam(), RelayAddress);

    QByteArray bytes;
    for (const QString& line : lines())
        bytes += line.toLatin1() + "\n";
    {
        const auto held = BuiltCollector::runByHand(program);
        FakePbx pbx;
        ASSERT_TRUE(waitUntil([&] { return pbx.connectTo(rig.listenPort()); }, 30000) && pbx.waitForConnection())
            << held->readAllStandardError().toStdString();
        // Armed once the collector listens, after its sites were read on a
        // connection of their own: the next connection opened is the store's.
        const QByteArray statement = OpeningStatements::holdLast(relay);
        ASSERT_FALSE(statement.isEmpty());
        SCOPED_TRACE(statement.toStdString());
        ASSERT_TRUE(pbx.write(bytes));
        ASSERT_TRUE(waitUntil([&] { return relay.cuts() == 1 || held->state() == QProcess::NotRunning; }, 60000));
        ASSERT_EQ(held->state(), QProcess::Running) << held->readAllStandardError().toStdString();

        ::kill(pid_t(held->processId()), SIGTERM);
        const bool ended = BuiltCollector::ended(*held, 30000);
        if (!ended)
            StandInDaemon::killAll(program);
        EXPECT_TRUE(ended) << "the collector did not end within its unit's stop time-out";
        EXPECT_EQ(held->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(held->exitCode(), 0) << held->readAllStandardError().toStdString();
    }
    QFile logged(rig.folder() + "/" + DebugLog::FileName);
    ASSERT_TRUE(logged.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(logged.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Data Not Added! The database server %1 did not answer within %2 seconds "
                                             "while the connection opened. Kept for a later try.\r\n")
                                  .arg(RelayAddress)
                                  .arg(RawStore::kReadWriteTimeoutS)))
        << text.toStdString();

    // Its next start stores the spooled lines, each once.
    const auto next = BuiltCollector::runByHand(program);
    EXPECT_TRUE(waitUntil([&] { return RawLines::counted(Marker) == eachOnce(); }, 120000))
        << next->readAllStandardError().toStdString();
    ::kill(pid_t(next->processId()), SIGTERM);
    EXPECT_TRUE(BuiltCollector::ended(*next, 60000));
    EXPECT_EQ(RawLines::counted(Marker), eachOnce());
}

INSTANTIATE_TEST_SUITE_P(Servers, HeldOpeningDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
