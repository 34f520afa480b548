#include "collector/RawStore.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/FakePbx.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace Collector;

namespace {

// A MariaDB server of this test's own, in a temporary folder on a free port,
// so that it can be paused without touching the shared test servers.
class PrivateMariaDb {
public:
    bool start(QString* why)
    {
        const QString server = QStandardPaths::findExecutable("mariadbd").isEmpty()
            ? QStandardPaths::findExecutable("mysqld", {"/usr/sbin"}) : QStandardPaths::findExecutable("mariadbd");
        const QString install = QStandardPaths::findExecutable("mariadb-install-db");
        if (server.isEmpty() || install.isEmpty() || !m_dir.isValid()) {
            *why = "no MariaDB server programs";
            return false;
        }
        const bool root = ::geteuid() == 0;
        const QString user = root ? "mysql" : qEnvironmentVariable("USER", "nobody");
        const QString data = m_dir.filePath("data");
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
                                                | QFile::ReadGroup | QFile::ExeOther | QFile::ReadOther);
        QDir().mkpath(data);
        if (root)
            QProcess::execute("chown", {"-R", "mysql:mysql", m_dir.path()});
        QProcess installDb;
        installDb.start(install, {"--no-defaults", "--datadir=" + data, "--user=" + user, "--skip-test-db",
                                  "--auth-root-authentication-method=normal"});
        if (!installDb.waitForFinished(120000) || installDb.exitCode() != 0) {
            *why = "mariadb-install-db failed: " + QString::fromLocal8Bit(installDb.readAllStandardError());
            return false;
        }
        m_port = FakePbx::freePort();
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(server, {"--no-defaults", "--datadir=" + data, "--socket=" + m_dir.filePath("s.sock"),
                                "--pid-file=" + m_dir.filePath("s.pid"), "--port=" + QString::number(m_port),
                                "--bind-address=127.0.0.1", "--user=" + user, "--skip-grant-tables",
                                "--skip-log-bin", "--innodb-buffer-pool-size=16M"});
        m_server.waitForStarted(10000);
        QDeadlineTimer up(60000);
        while (!up.hasExpired() && m_server.state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost("127.0.0.1", m_port);
            if (probe.waitForConnected(500) && probe.waitForReadyRead(2000))
                return true;
            QThread::msleep(200);
        }
        *why = "the private MariaDB did not start: " + QString::fromLocal8Bit(m_server.readAll());
        return false;
    }
    ~PrivateMariaDb()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        resume();
        m_server.terminate();
        if (!m_server.waitForFinished(30000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    void pause() { ::kill(pid_t(m_server.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(m_server.processId()), SIGCONT); }
    QString connectionString(const QString& database) const
    {
        return ConnectionString::build("1", "127.0.0.1", database, "root", "", ConnectionString::StandardOption)
            + ";PORT=" + QString::number(m_port);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    quint16 m_port = 0;
};

struct Outcome {
    bool firstStored = false;
    bool pausedStored = true;
    qint64 pausedMs = -1;       // the store that met the paused server
    qint64 laterMs = -1;        // ten more records while it stays paused
    qint64 stopMs = -1;         // a stop's drain while it stays paused
    bool spooledAfterRetry = false;
    bool drained = false;
    QStringList stored;
};

// Runs the store in a thread of its own, so that a store that hangs is seen
// and ended (the server resumed) instead of hanging the test.
void runStore(PrivateMariaDb& server, Outcome& out, const QString& folder)
{
    QThread* thread = QThread::create([&] {
        RawStore store(folder);
        store.setConnectionString(server.connectionString("ORVANE"));
        store.setTimeouts(2, 3);
        const auto record = [](int i) { return CapturedRecord{"001", QString("P%1").arg(i), {}}; };
        out.firstStored = store.StoreChunk({record(0)});

        server.pause();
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

        // A retry while paused opens a new connection, which times out too.
        QEventLoop loop;
        store.retryTimer().setInterval(10);
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
        out.spooledAfterRetry = store.hasSpooled();

        server.resume();
        store.retryTimer().setInterval(10);
        QTimer cap;
        QObject::connect(&cap, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&store.retryTimer(), &QTimer::timeout, &loop, [&] {
            if (!store.hasSpooled())
                loop.quit();
        });
        cap.start(60000);
        loop.exec();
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
    thread->start();
    if (!thread->wait(QDeadlineTimer(120000))) {
        ADD_FAILURE() << "the store hangs on a paused server";
        server.resume();
        thread->wait();
    }
    delete thread;
}

TEST(PausedServer, StoresSpoolAndStopWithinTheTimeouts)
{
    PrivateMariaDb server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    {
        QString error;
        ASSERT_TRUE(Database::openConnection(server.connectionString(""), "setup", &error)) << error.toStdString();
        Recordset rs("setup");
        for (const char* sql : {"CREATE DATABASE ORVANE",
                                "CREATE TABLE ORVANE.tblrawdata (ID int NOT NULL AUTO_INCREMENT, Data mediumtext,"
                                " SiteID varchar(3) DEFAULT '001', Captured datetime NOT NULL DEFAULT"
                                " CURRENT_TIMESTAMP, PRIMARY KEY (ID))"})
            ASSERT_TRUE(rs.execute(sql)) << rs.lastError().toStdString();
    }
    Database::closeConnection("setup");

    QTemporaryDir folder;
    Outcome out;
    runStore(server, out, folder.path());

    EXPECT_TRUE(out.firstStored);
    EXPECT_FALSE(out.pausedStored);
    // Bounds far above the time-outs (a busy machine), far below forever.
    EXPECT_LT(out.pausedMs, 30000);
    EXPECT_LT(out.laterMs, 2000) << "records wait for the server instead of going to the spool";
    EXPECT_LT(out.stopMs, 2000) << "a stop waits for the paused server";
    EXPECT_TRUE(out.spooledAfterRetry);
    EXPECT_TRUE(out.drained);
    QStringList expected;
    for (int i = 0; i < 12; ++i)
        expected << QString("P%1").arg(i);
    EXPECT_EQ(out.stored, expected);
}

} // namespace
