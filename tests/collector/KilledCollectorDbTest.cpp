#include "collector/Spool.h"
#include "shared/CollectorService.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SqlDialect.h"
#include "support/BuiltCollector.h"
#include "support/CollectorRig.h"
#include "support/CuttingRelay.h"
#include "support/EmptySiteTable.h"
#include "support/EventWait.h"
#include "support/FakePbx.h"
#include "support/StandInDaemon.h"
#include "support/StoredLines.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

// The collector program killed (SIGKILL) while a store of the lines it read
// waits for the server's answer, then started again: each line it had read
// is stored once, whether or not the server had them when it ended.
namespace {

// The program's connections go through a relay at the server's port on
// another loopback address, which the registry's DBIP names.
constexpr const char* RelayAddress = "127.0.0.2";
constexpr int kLines = 8;
const QString Marker = QStringLiteral("KILLED STORE");

// Where the relay stops the store: the answer of a statement held (or the
// connection cut there), by its text on each server; a server whose text is
// empty does not send the statement. A row here is a case on each server.
struct StorePoint {
    const char* what;
    CuttingRelay::Cut cut;
    QByteArray mariaDb;
    QByteArray postgreSql;
    int packets = 0; // InPrepareAnswer: the messages of the answer passed back
    QByteArray statement(const QString& dbType) const { return dbType == "1" ? mariaDb : postgreSql; }
};

void PrintTo(const StorePoint& point, std::ostream* out)
{
    *out << point.what;
}

using Cut = CuttingRelay::Cut;
const StorePoint StorePoints[] = {
    // The store's connection opening: the server's name for its session.
    {"the session's identity query as the store's connection opens", Cut::AnswerHeld, "CONNECTION_ID", "pg_backend_pid"},
    {"the rows' INSERT", Cut::AnswerHeld, "INSERT INTO tblrawdata", "INSERT INTO tblrawdata"},
    // The server has committed the rows: they are not stored again.
    {"the COMMIT", Cut::AnswerHeld, "COMMIT", "COMMIT"},
    // The type list the ODBC layer asks for as every connection opens, which
    // MariaDB's driver sends as a prepare and an execution together: cut
    // inside its answer the driver may end the program, which loses no line.
    {"the type list's answer cut after its first packet", Cut::InPrepareAnswer, "SELECT 'DATETIME' AS TYPE_NAME", "", 1},
};

class KilledCollectorDb : public ::testing::TestWithParam<std::tuple<QString, StorePoint>> {
protected:
    QString dbType() const { return std::get<0>(GetParam()); }
    const StorePoint& point() const { return std::get<1>(GetParam()); }

    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(dbType());
        if (point().statement(dbType()).isEmpty())
            GTEST_SKIP() << "the server is sent no such statement";
        ASSERT_TRUE(BuiltCollector::copyTo(program()));
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, dbType()));
        m_rig.configure(m_reg);
        m_reg.setProductValue("DBIP", RelayAddress);
        m_sites = std::make_unique<EmptySiteTable>();
        ASSERT_TRUE(m_sites->ready());
        clean();
    }

    void TearDown() override
    {
        StandInDaemon::killAll(program());
        if (DbConnection.isEmpty())
            return;
        clean();
        m_sites.reset();
        CloseDatabase();
    }

    QString program() const { return m_rig.folder() + "/orvane_collector"; }
    void clean() { Recordset(DbConnection).execute("DELETE FROM tblrawdata WHERE Data LIKE ?", {Marker + "%"}); }

    // How many times each of the lines is in tblrawdata.
    QMap<QString, int> stored() const { return storedLines(Marker); }

    // A PBX connected to the collector's listener once it listens.
    bool connect(FakePbx& pbx) const
    {
        return waitUntil([&] { return pbx.connectTo(m_rig.listenPort()); }, 30000) && pbx.waitForConnection();
    }

    TempRegistry m_reg;
    CollectorRig m_rig{""};
    std::unique_ptr<EmptySiteTable> m_sites;
};

TEST_P(KilledCollectorDb, EachLineIsStoredOnceAfterTheRestart)
{
    CuttingRelay relay(dbType(), RelayAddress);
    ASSERT_NE(relay.port(), 0);
    QStringList lines;
    QByteArray bytes;
    for (int i = 0; i < kLines; ++i) {
        lines << QStringLiteral("%1 %2").arg(Marker).arg(i);
        bytes += lines.last().toLatin1() + "\n";
    }
    {
        const auto killed = BuiltCollector::runByHand(program());
        FakePbx pbx;
        ASSERT_TRUE(connect(pbx)) << killed->readAllStandardError().toStdString();
        // Armed once the collector listens, after its sites were read on a
        // connection of their own: the next connection opened is the store's.
        relay.arm(point().cut, point().statement(dbType()), 1, point().packets);
        // One read: the lines are one store.
        ASSERT_TRUE(pbx.write(bytes));
        EXPECT_TRUE(waitUntil([&] { return relay.cuts() == 1 || killed->state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(relay.cuts(), 1) << killed->readAllStandardError().toStdString();
        // Killed once the relay holds the answer (a collector a cut ended
        // has ended already).
        if (killed->state() == QProcess::Running)
            ::kill(pid_t(killed->processId()), SIGKILL);
        ASSERT_TRUE(BuiltCollector::ended(*killed));
    }

    const auto restarted = BuiltCollector::runByHand(program());
    // Up once it listens; it stores its spool right after.
    FakePbx pbx;
    ASSERT_TRUE(connect(pbx)) << restarted->readAllStandardError().toStdString();
    Collector::Spool spool(m_rig.folder());
    EXPECT_TRUE(waitUntil([&] { return spool.isEmpty(); }, 120000))
        << restarted->readAllStandardError().toStdString();
    QMap<QString, int> once;
    for (const QString& line : lines)
        once[line] = 1;
    EXPECT_EQ(stored(), once);

    // A stop ends it in order, which the service does not start again.
    ::kill(pid_t(restarted->processId()), SIGTERM);
    ASSERT_TRUE(BuiltCollector::ended(*restarted));
    EXPECT_EQ(restarted->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(restarted->exitCode(), 0) << restarted->readAllStandardError().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, KilledCollectorDb,
                         ::testing::Combine(::testing::ValuesIn(TestDatabase::ServerTypes),
                                            ::testing::ValuesIn(StorePoints)));

} // namespace
