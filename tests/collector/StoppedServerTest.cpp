#include "collector/RawStore.h"
#include "collector/Spool.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/CollectorRig.h"
#include "support/EventWait.h"
#include "support/FakePbx.h"
#include "support/PrivateServer.h"
#include "support/StoreRetries.h"
#include "support/TempRegistry.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Collector;

namespace {

// A private server of the test's own, reached over TCP or over its Unix
// socket, with an empty tblrawdata; the test stops its processes.
struct Reach {
    SqlDialect::Server server;
    bool unixSocket;
    const char* name;
};

void PrintTo(const Reach& reach, std::ostream* out)
{
    *out << reach.name;
}

class StoppedServer : public ::testing::TestWithParam<Reach> {
protected:
    void SetUp() override
    {
        QString why;
        server = PrivateServer::start(GetParam().server, &why);
        if (!server)
            GTEST_SKIP() << why.toStdString();
        const bool postgres = GetParam().server == SqlDialect::Server::PostgreSql;
        const QString database = postgres ? "orvane" : "ORVANE";
        QString error;
        ASSERT_TRUE(Database::openConnection(server->connectionString(postgres ? "postgres" : ""), "setup", &error))
            << error.toStdString();
        ASSERT_TRUE(Recordset("setup").execute("CREATE DATABASE " + database));
        Database::closeConnection("setup");
        ASSERT_TRUE(Database::openConnection(server->connectionString(database), "setup", &error))
            << error.toStdString();
        Recordset rs("setup");
        const QString table = postgres
            ? "CREATE TABLE tblrawdata (ID SERIAL, Data text, SiteID varchar(3) DEFAULT '001', Captured timestamp"
              " NOT NULL DEFAULT CURRENT_TIMESTAMP, PRIMARY KEY (ID))"
            : "CREATE TABLE tblrawdata (ID int NOT NULL AUTO_INCREMENT, Data mediumtext, SiteID varchar(3) DEFAULT"
              " '001', Captured datetime NOT NULL DEFAULT CURRENT_TIMESTAMP, PRIMARY KEY (ID))";
        ASSERT_TRUE(rs.execute(table)) << rs.lastError().toStdString();
        // Each store writes its token here.
        ASSERT_TRUE(rs.execute("CREATE TABLE tblrawstores (Token varchar(36) NOT NULL, PRIMARY KEY (Token))"))
            << rs.lastError().toStdString();
        Database::closeConnection("setup");
        connectionString = GetParam().unixSocket ? server->socketConnectionString(database)
                                                 : server->connectionString(database);
    }

    // Runs work in a thread of its own, so that a store that hangs is seen
    // and ended (the server resumed) instead of hanging the test.
    void inThread(const std::function<void()>& work)
    {
        QThread* thread = QThread::create(work);
        thread->start();
        if (!thread->wait(QDeadlineTimer(120000))) {
            ADD_FAILURE() << "the store hangs on the stopped server";
            server->resume();
            thread->wait();
        }
        delete thread;
    }

    std::unique_ptr<PrivateServer> server;
    QString connectionString;
};

struct Outcome {
    bool firstStored = false;
    bool pausedStored = true;
    qint64 pausedMs = -1; // the store that met the stopped server
    qint64 laterMs = -1;  // ten more records while it stays stopped
    qint64 stopMs = -1;   // a stop's drain while it stays stopped
    bool spooledAfterRetry = false;
    bool drained = false;
    QStringList stored;
};

// The server's processes stop between two stores, on an open connection:
// the store that meets them gives up within the read-write time-out and
// spools its rows, later records and a stop go to the spool at once, and
// once the server runs again every row is stored once. The store runs with
// time-outs shorter than the product's: a store that touches the stopped
// server waits a connect time-out at least.
TEST_P(StoppedServer, StoresSpoolAndStopWithinTheTimeouts)
{
    constexpr int ConnectS = 4;
    constexpr int ReadWriteS = 3;
    QTemporaryDir folder;
    Outcome out;
    inThread([&] {
        RawStore store(folder.path());
        store.setConnectionString(connectionString);
        store.setTimeouts(ConnectS, ReadWriteS);
        const auto record = [](int i) { return CapturedRecord{"001", QString("P%1").arg(i), {}}; };
        out.firstStored = store.StoreChunk({record(0)});

        server->pause();
        QElapsedTimer clock;
        clock.start();
        out.pausedStored = store.StoreChunk({record(1)});
        out.pausedMs = clock.restart();
        for (int i = 2; i < 12; ++i)
            store.StoreChunk({record(i)});
        out.laterMs = clock.restart();
        store.drain();
        store.close();
        out.stopMs = clock.restart();

        // A retry while stopped opens a new connection, which times out too.
        QEventLoop loop;
        store.retryTimer().setInterval(10);
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
        out.spooledAfterRetry = store.hasSpooled();

        server->resume();
        retryUntil(store, [&] { return !store.hasSpooled(); });
        out.drained = !store.hasSpooled();
        {
            Recordset rs(store.connectionName());
            if (rs.open("SELECT Data FROM tblrawdata ORDER BY ID")) {
                for (; !rs.eof(); rs.moveNext())
                    out.stored << rs.field("Data");
            }
        }
        store.close();
    });

    EXPECT_TRUE(out.firstStored);
    EXPECT_FALSE(out.pausedStored);
    // The store that meets the stopped server ends within two read-write
    // time-outs; the later records and the stop do not touch the server.
    EXPECT_LT(out.pausedMs, 2 * ReadWriteS * 1000);
    EXPECT_LT(out.laterMs, ConnectS * 1000) << "records wait for the server instead of going to the spool";
    EXPECT_LT(out.stopMs, ConnectS * 1000) << "a stop waits for the stopped server";
    EXPECT_TRUE(out.spooledAfterRetry);
    EXPECT_TRUE(out.drained);
    QStringList expected;
    for (int i = 0; i < 12; ++i)
        expected << QString("P%1").arg(i);
    EXPECT_EQ(out.stored, expected);
}

// The collector program, whose settings name a host only: it takes the
// private server's port from PGPORT (MariaDB is always reached on its
// default port).
class StoppedServerProgram : public StoppedServer { };

// The collector program meets the stopped server in the middle of a store
// and goes on reading its feed: a SIGTERM during the stall ends it within
// the service manager's stop time-out, with every line it read kept in the
// spool, those it read after the stall began too.
TEST_P(StoppedServerProgram, SigtermDuringAStallEndsWithEveryLineSpooled)
{
    TempRegistry reg;
    CollectorRig rig("");
    rig.configure(reg);
    // No site link: the listener's feed is the PBX.
    reg.setProductValue("CommMethod", "");
    reg.setProductValue("DBType", SqlDialect(GetParam().server).dbType());
    reg.setProductValue("DBIP", GetParam().unixSocket ? server->socketFolder() : "127.0.0.1");
    reg.setProductValue("SQLUser", "postgres");
    reg.setProductValue("SQLPass", "none");
    QProcess collector;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVANE_REGISTRY", reg.folder());
    env.insert("ORVANE_COLLECTOR_DIR", rig.folder());
    env.insert("PGPORT", QString::number(server->port()));
    collector.setProcessEnvironment(env);
    collector.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    collector.start(ORVANE_BINARY_DIR "/collector/orvane_collector", {});
    ASSERT_TRUE(collector.waitForStarted());

    const auto stored = [&] {
        QStringList data;
        QString error;
        if (Database::openConnection(connectionString, "look", &error)) {
            Recordset rs("look");
            if (rs.open("SELECT Data FROM tblrawdata ORDER BY ID")) {
                for (; !rs.eof(); rs.moveNext())
                    data << rs.field("Data");
            }
        }
        Database::closeConnection("look");
        return data;
    };
    FakePbx pbx;
    ASSERT_TRUE(waitUntil([&] { return pbx.connectTo(rig.listenPort()); }));
    pbx.send({"BEFORE\n"});
    ASSERT_TRUE(waitUntil([&] { return stored().size() == 1; }));

    server->pause();
    const auto wait = [](int ms) { waitUntil([] { return false; }, ms); };
    pbx.send({"STALLED\n"});
    wait(2000);
    pbx.send({"LATER1\n"});
    wait(1000);
    pbx.send({"LATER2\n"});
    wait(1000);
    QElapsedTimer clock;
    clock.start();
    collector.terminate();
    // Waits past the bound, so that a collector that hangs is seen and killed.
    const bool ended = collector.waitForFinished(90000);
    const qint64 stopMs = clock.elapsed();
    if (!ended) {
        collector.kill();
        collector.waitForFinished();
    }
    EXPECT_TRUE(ended);
    EXPECT_LT(stopMs, 30000) << "the collector waits for the stopped server";
    EXPECT_EQ(collector.exitStatus(), QProcess::NormalExit);

    QStringList spooled;
    if (const auto rows = Spool(rig.folder()).readAll()) {
        for (const CapturedRecord& row : *rows)
            spooled << row.data;
    }
    EXPECT_EQ(spooled, (QStringList{"STALLED\r\n", "LATER1\r\n", "LATER2\r\n"}));
}

INSTANTIATE_TEST_SUITE_P(Servers, StoppedServer,
                         ::testing::Values(Reach{SqlDialect::Server::MySql, false, "MariaDB"},
                                           Reach{SqlDialect::Server::PostgreSql, false, "PostgreSQL"},
                                           Reach{SqlDialect::Server::PostgreSql, true, "PostgreSQLUnixSocket"}),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Servers, StoppedServerProgram,
                         ::testing::Values(Reach{SqlDialect::Server::PostgreSql, false, "PostgreSQL"},
                                           Reach{SqlDialect::Server::PostgreSql, true, "PostgreSQLUnixSocket"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
