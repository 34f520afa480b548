#include "collector/RawStore.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/DebugLog.h"
#include "shared/Recordset.h"
#include "support/FakePbx.h"
#include "support/PrivateServer.h"
#include "support/StoreRetries.h"
#include "support/StallingRelay.h"
#include "support/TinyDisk.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <unistd.h>

using namespace Collector;

namespace {

// The private MariaDB of these tests (the relay reads MariaDB's protocol).
class PrivateMariaDb {
public:
    bool start(QString* why)
    {
        m_server = PrivateServer::start(SqlDialect::Server::MySql, why);
        return m_server != nullptr;
    }
    void pause() { m_server->pause(); }
    void resume() { m_server->resume(); }
    QString connectionString(const QString& database, quint16 port = 0) const
    {
        return m_server->connectionString(database, port);
    }
    quint16 port() const { return m_server->port(); }

private:
    std::unique_ptr<PrivateServer> m_server;
};

// A private server of the test's own with an empty tblrawdata (and tblrawstores).
class PausedServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        if (!server.start(&why))
            GTEST_SKIP() << why.toStdString();
        QString error;
        ASSERT_TRUE(Database::openConnection(server.connectionString(""), "setup", &error)) << error.toStdString();
        Recordset rs("setup");
        for (const char* sql : {"CREATE DATABASE ORVANE",
                                "CREATE TABLE ORVANE.tblrawdata (ID int NOT NULL AUTO_INCREMENT, Data mediumtext,"
                                " SiteID varchar(3) DEFAULT '001', Captured datetime NOT NULL DEFAULT"
                                " CURRENT_TIMESTAMP, PRIMARY KEY (ID))",
                                "CREATE TABLE ORVANE.tblrawstores (Token varchar(36) NOT NULL, PRIMARY KEY (Token))"})
            ASSERT_TRUE(rs.execute(sql)) << rs.lastError().toStdString();
        Database::closeConnection("setup");
    }

    PrivateMariaDb server;
};

// Runs work in a thread of its own, so that a store that hangs is seen and
// ended (the server resumed) instead of hanging the test.
void inThread(PrivateMariaDb& server, const std::function<void()>& work)
{
    QThread* thread = QThread::create(work);
    thread->start();
    if (!thread->wait(QDeadlineTimer(120000))) {
        ADD_FAILURE() << "the store hangs on the paused server";
        server.resume();
        thread->wait();
    }
    delete thread;
}

// The Data of a site's stored rows, sorted, joined by blanks.
std::string storedLines(const QString& connection, const QString& site)
{
    QStringList lines;
    Recordset rs(connection);
    if (rs.open("SELECT Data FROM tblrawdata WHERE SiteID = ?", {site})) {
        for (; !rs.eof(); rs.moveNext())
            lines << rs.field("Data");
    }
    lines.sort();
    return lines.join(' ').toStdString();
}

// The server stalls once it has the COMMIT of a store: the store times out
// and spools its rows, not knowing whether the server will store them. When
// the server answers again, each line is stored exactly once, whether it
// committed the store or rolled it back; a line the PBX sent twice (once
// before the stall, once in the stalled store, in the same second) is
// stored twice.
TEST_F(PausedServer, StalledCommitStoresEachLineOnce)
{
    StallingRelay relay(server.port());
    ASSERT_NE(relay.port(), 0);

    // The store that stalls: of a chunk, of the spool (the rows wait there
    // first), or of a row of an external table, which keeps a row it is
    // told was not stored and hands it over again later.
    enum class Stalled {
        Chunk,
        Spool,
        TableRow
    };
    struct Case {
        const char* what;
        StallingRelay::Commit commit;
        Stalled store;
        QString site;
    };
    const QList<Case> cases = {
        {"the server commits the store when it resumes", StallingRelay::Commit::Reaches, Stalled::Chunk, "071"},
        {"the COMMIT never reaches the server", StallingRelay::Commit::Lost, Stalled::Chunk, "072"},
        {"the server commits the spool's store when it resumes", StallingRelay::Commit::Reaches, Stalled::Spool, "073"},
        {"the server commits a table row's store when it resumes", StallingRelay::Commit::Reaches, Stalled::TableRow,
         "074"},
        {"a table row's COMMIT never reaches the server", StallingRelay::Commit::Lost, Stalled::TableRow, "075"},
    };
    const QDateTime at = QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        bool beforeStored = false;
        bool stalledStored = true;
        bool drained = false;
        std::string stored;
        inThread(server, [&] {
            RawStore store(folder.path());
            store.setConnectionString(server.connectionString("ORVANE", relay.port()));
            store.setTimeouts(2, 3);
            const auto record = [&](const char* data) { return CapturedRecord{c.site, data, at}; };
            beforeStored = store.StoreChunk({record("REPEAT")});
            const QList<CapturedRecord> stalled = {record("REPEAT"), record("ONCE"), record("TWICE"), record("TWICE")};
            QList<CapturedRecord> keptBySource;
            switch (c.store) {
            case Stalled::Chunk:
                relay.arm(c.commit, [&] { server.pause(); });
                stalledStored = store.StoreChunk(stalled);
                break;
            case Stalled::Spool:
                // Paused before its COMMIT: the store times out and spools the rows.
                server.pause();
                stalledStored = store.StoreChunk(stalled);
                server.resume();
                relay.arm(c.commit, [&] { server.pause(); });
                retryUntil(store, [&] { return relay.fired(); });
                break;
            case Stalled::TableRow:
                // The first row's COMMIT stalls; the others meet the stalled server.
                relay.arm(c.commit, [&] { server.pause(); });
                for (const CapturedRecord& row : stalled) {
                    QString error;
                    if (!store.storeNow(row, &error))
                        keptBySource << row;
                }
                stalledStored = keptBySource.size() < stalled.size();
                break;
            }
            server.resume();
            for (const CapturedRecord& row : keptBySource) {
                QString error;
                EXPECT_TRUE(store.storeNow(row, &error)) << error.toStdString();
            }
            retryUntil(store, [&] { return !store.hasSpooled(); });
            drained = !store.hasSpooled();
            stored = storedLines(store.connectionName(), c.site);
            store.close();
        });

        EXPECT_TRUE(beforeStored);
        EXPECT_TRUE(relay.fired());
        // A table row handed to the spool counts as stored: the table lets it go.
        EXPECT_EQ(stalledStored, c.store == Stalled::TableRow);
        EXPECT_TRUE(drained);
        EXPECT_EQ(stored, "ONCE REPEAT REPEAT TWICE TWICE");
    }
}

// The spool's disk is full when a store meets a stalled server. Rows whose
// store failed before its COMMIT are lost, and the log says so; rows whose
// COMMIT got no answer may be on the server, and the log says that instead,
// also where the store went straight to the server because the spool
// could not take the rows.
TEST_F(PausedServer, AFullSpoolLogsLostOnlyTheRowsTheServerCannotHold)
{
    StallingRelay relay(server.port());
    ASSERT_NE(relay.port(), 0);
    enum class Stall {
        AtCommit,
        BeforeCommit
    };
    struct Case {
        const char* what;
        Stall stall;
        StallingRelay::Commit commit;
        bool offline; // an earlier store failed: the rows go to the spool first
        QString site;
        bool serverHoldsRows;
    };
    const QList<Case> cases = {
        {"the COMMIT reaches the server", Stall::AtCommit, StallingRelay::Commit::Reaches, false, "081", true},
        {"the COMMIT never reaches the server", Stall::AtCommit, StallingRelay::Commit::Lost, false, "082", false},
        {"the server stalls before the COMMIT", Stall::BeforeCommit, StallingRelay::Commit::Reaches, false, "083",
         false},
        {"the spool cannot take them, and the COMMIT of their own try reaches the server", Stall::AtCommit,
         StallingRelay::Commit::Reaches, true, "084", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        std::string stored;
        inThread(server, [&] {
            DebugLog log;
            log.open(folder.path(), "Orvane Collector Service", "1.16.0");
            RawStore store(folder.path());
            store.setDebugLog(&log);
            store.setConnectionString(server.connectionString("ORVANE", relay.port()));
            store.setTimeouts(2, 3);
            store.spool().setCapacity(0);
            const QDateTime at = QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5));
            if (c.offline) {
                server.pause();
                store.StoreChunk({{c.site, "EARLIER", at}});
                server.resume();
            }
            if (c.stall == Stall::AtCommit)
                relay.arm(c.commit, [&] { server.pause(); });
            else
                server.pause();
            store.StoreChunk({{c.site, "ROW1", at}, {c.site, "ROW2", at}});
            server.resume();
            store.close();

            QString error;
            if (Database::openConnection(server.connectionString("ORVANE"), "look", &error))
                stored = storedLines("look", c.site);
            Database::closeConnection("look");
        });

        QFile file(QDir(folder.path()).filePath(DebugLog::FileName));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray log = file.readAll();
        const bool atCommit = c.stall == Stall::AtCommit;
        EXPECT_TRUE(!atCommit || relay.fired());
        EXPECT_EQ(stored, c.serverHoldsRows ? "ROW1 ROW2" : "");
        for (const char* row : {"ROW1", "ROW2"}) {
            EXPECT_EQ(log.contains(QByteArray("Data Lost! ") + row), !atCommit) << row;
            EXPECT_EQ(log.contains(QByteArray("Data Unconfirmed! ") + row), atCommit) << row;
        }
        // The earlier store never reached its COMMIT: its row is lost.
        EXPECT_EQ(log.contains("Data Lost! EARLIER"), c.offline);
        EXPECT_EQ(log.contains("Data Not Confirmed! "), atCommit && !c.offline);
    }
}

// The spool's replay meets a server that stalls after the COMMIT, where
// the spool's disk is full (the rows cannot be marked again), or where the
// collector stops (killed, the power cut) while it waits: what the spool
// holds on disk at that moment is what the next start finds. When the
// server answers again, each line is stored once, whether it committed the
// replay or not.
TEST_F(PausedServer, AReplayStalledAtItsCommitStoresEachLineOnce)
{
    StallingRelay relay(server.port());
    ASSERT_NE(relay.port(), 0);
    enum class Then {
        DiskFull,
        CollectorStops
    };
    struct Case {
        const char* what;
        Then then;
        StallingRelay::Commit commit;
        QString site;
    };
    const QList<Case> cases = {
        {"the collector stops; the server commits the replay when it resumes", Then::CollectorStops,
         StallingRelay::Commit::Reaches, "093"},
        {"the collector stops; the replay's COMMIT never reaches the server", Then::CollectorStops,
         StallingRelay::Commit::Lost, "094"},
        {"the disk is full; the server commits the replay when it resumes", Then::DiskFull,
         StallingRelay::Commit::Reaches, "091"},
        {"the disk is full; the replay's COMMIT never reaches the server", Then::DiskFull,
         StallingRelay::Commit::Lost, "092"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        QTemporaryDir atStop; // the spool as the stop left it
        std::optional<TinyDisk> disk;
        if (c.then == Then::DiskFull) {
            disk.emplace(folder.path(), 16);
            if (!disk->mounted())
                GTEST_SKIP() << disk->why().toStdString();
        }
        bool marked = false;
        bool drained = false;
        std::string stored;
        inThread(server, [&] {
            auto store = std::make_unique<RawStore>(folder.path());
            store->setConnectionString(server.connectionString("ORVANE", relay.port()));
            store->setTimeouts(2, 3);
            const QDateTime at = QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5));
            const auto record = [&](const char* data) { return CapturedRecord{c.site, data, at}; };
            // Paused before the COMMIT: the rows wait in the spool.
            server.pause();
            store->StoreChunk({record("ONCE"), record("TWICE"), record("TWICE")});
            server.resume();
            if (c.then == Then::DiskFull) {
                QFile filler(QDir(folder.path()).filePath("filler"));
                if (filler.open(QIODevice::WriteOnly)) {
                    while (filler.write(QByteArray(4096, 'x')) > 0 && filler.flush()) {
                    }
                }
            }
            relay.arm(c.commit, [&] {
                server.pause();
                for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
                    QFile::copy(QDir(folder.path()).filePath(name), QDir(atStop.path()).filePath(name));
            });
            retryUntil(*store, [&] { return relay.fired(); });
            const auto spooled = Spool(folder.path()).readAll();
            marked = spooled && !spooled->isEmpty() && spooled->first().unknown.has_value();
            if (c.then == Then::CollectorStops) {
                // That collector is gone; the next start finds the spool as it was.
                store = std::make_unique<RawStore>(atStop.path());
                store->setConnectionString(server.connectionString("ORVANE"));
                store->setTimeouts(2, 3);
            }
            server.resume();
            retryUntil(*store, [&] { return !store->hasSpooled(); });
            drained = !store->hasSpooled();
            stored = storedLines(store->connectionName(), c.site);
            store->close();
        });

        EXPECT_TRUE(relay.fired());
        EXPECT_EQ(marked, c.then == Then::CollectorStops) << "the disk was not full";
        EXPECT_TRUE(drained);
        EXPECT_EQ(stored, "ONCE TWICE TWICE");
    }
}

} // namespace
