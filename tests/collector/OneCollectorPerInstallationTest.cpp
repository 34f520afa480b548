#include "platform/PidFile.h"
#include "platform/Services.h"
#include "shared/CollectorService.h"
#include "support/BuiltCollector.h"
#include "support/EventWait.h"
#include "support/ScopedEnv.h"
#include "support/StandInDaemon.h"
#include "support/TempRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <unistd.h>

// The built collector, copied into temporary installations and run there by
// hand or as the service (pid-file backend): one collector per installation,
// found by the service layer however it was started.
namespace {

// An installation with the built collector in its Collector folder.
class Installation {
public:
    Installation() { m_copied = BuiltCollector::copyTo(program()); }
    ~Installation() { StandInDaemon::killAll(program()); }

    bool ok() const { return m_root.isValid() && m_copied; }
    QString root() const { return m_root.path(); }
    QString folder() const { return m_root.filePath("Collector"); }
    QString program() const { return m_root.filePath("Collector/orvane_collector"); }
    Services::Service service() const { return collectorService(root()); }
    QString pidFile() const { return Services::pidFilePath(service()); }
    // The pid written in the pid file; 0 when none is.
    qint64 pidInFile() const
    {
        QFile file(pidFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }
    // The pid of the process that holds the pid file; 0 when none does.
    qint64 holder() const
    {
        const PidFile::Holder held = PidFile::holder(pidFile());
        return held.held ? held.pid : 0;
    }
    bool heldBy(qint64 pid) const
    {
        return waitUntil([&] { return holder() == pid; });
    }

private:
    QTemporaryDir m_root;
    bool m_copied = false;
};

class OneCollector : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_a.ok() && m_b.ok()); }

    // Starts the installation's collector as the service; its pid.
    static qint64 startService(const Installation& installation)
    {
        QString error;
        EXPECT_TRUE(Services::start(installation.service(), 10000, &error)) << error.toStdString();
        return installation.pidInFile();
    }

    ScopedEnv m_backend{"ORVANE_SERVICE_BACKEND", QByteArray("pidfile")};
    TempRegistry m_registry; // no settings: the collectors connect to nothing
    Installation m_a;
    Installation m_b;
};

TEST_F(OneCollector, ACollectorStartedByHandBesideTheServiceEndsAtOnceAndSaysSo)
{
    const qint64 service = startService(m_a);
    ASSERT_GT(service, 0);

    const auto byHand = BuiltCollector::runByHand(m_a.program());
    ASSERT_TRUE(BuiltCollector::ended(*byHand)) << "a second collector runs beside the service";
    // An exit status of its own: the service is not started again after it.
    EXPECT_EQ(byHand->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(byHand->exitCode(), CollectorExitAlreadyRunning);
    const QString said = QString::fromLocal8Bit(byHand->readAllStandardError());
    EXPECT_TRUE(said.contains(QString("orvane_collector: a collector of this installation is running already "
                                      "(process %1), so this one ends.")
                                  .arg(service)))
        << said.toStdString();
    EXPECT_EQ(StandInDaemon::processesOf(m_a.program()), QList<qint64>{service});
    EXPECT_EQ(m_a.holder(), service);
}

// A pid file the collector cannot hold (not a regular file, a link) ends it
// at once with the exit status that says it cannot run here, which the
// service does not start again; it names the file.
TEST_F(OneCollector, ACollectorThatCannotHoldItsPidFileEndsWithItsOwnStatus)
{
    const struct {
        const char* what;
        std::function<bool(const QString&)> plant;
    } rows[] = {
        {"a folder", [](const QString& path) { return QDir().mkdir(path); }},
        {"a link to nowhere", [this](const QString& path) { return QFile::link(m_a.root() + "/nowhere", path); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.plant(m_a.pidFile()));
        const auto byHand = BuiltCollector::runByHand(m_a.program());
        ASSERT_TRUE(BuiltCollector::ended(*byHand));
        EXPECT_EQ(byHand->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(byHand->exitCode(), CollectorExitNoPidFile);
        const QString said = QString::fromLocal8Bit(byHand->readAllStandardError());
        EXPECT_TRUE(said.contains(m_a.pidFile())) << said.toStdString();
        QDir().rmdir(m_a.pidFile());
        QFile::remove(m_a.pidFile());
    }
}

// The service layer finds a collector started by hand: status, start and stop.
TEST_F(OneCollector, ACollectorStartedByHandIsFoundAndStoppedByTheServiceLayer)
{
    const auto byHand = BuiltCollector::runByHand(m_a.program());
    ASSERT_TRUE(m_a.heldBy(byHand->processId())) << "the collector started by hand holds no pid file";
    // Its settings read and their problems told (a stop before its settings
    // are read ends it at once, by the signal), its feed marked on.
    QByteArray said;
    ASSERT_TRUE(BuiltCollector::saidOnItsOwnLine(*byHand, "DBType is not set", &said)) << said.toStdString();
    EXPECT_EQ(m_registry.productValue("FeedOn"), "1");
    QString error;
    EXPECT_EQ(Services::status(m_a.service(), &error), Services::State::Running);
    EXPECT_TRUE(Services::start(m_a.service(), 10000, &error)) << error.toStdString();
    EXPECT_EQ(StandInDaemon::processesOf(m_a.program()), QList<qint64>{byHand->processId()});

    EXPECT_TRUE(Services::stop(m_a.service(), 10000, &error)) << error.toStdString();
    ASSERT_TRUE(BuiltCollector::ended(*byHand));
    EXPECT_EQ(byHand->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(byHand->exitCode(), 0);
    EXPECT_EQ(Services::status(m_a.service(), &error), Services::State::Stopped);
    EXPECT_FALSE(QFile::exists(m_a.pidFile())) << "a collector that ends removes its pid file";
}

// A killed collector leaves its pid file but not its lock: the next one takes over.
TEST_F(OneCollector, ACollectorAfterTheFirstWasKilledTakesOver)
{
    const auto first = BuiltCollector::runByHand(m_a.program());
    ASSERT_TRUE(m_a.heldBy(first->processId()));
    ::kill(pid_t(first->processId()), SIGKILL);
    ASSERT_TRUE(BuiltCollector::ended(*first));
    EXPECT_TRUE(QFile::exists(m_a.pidFile()));
    EXPECT_EQ(Services::status(m_a.service()), Services::State::Stopped);

    const auto second = BuiltCollector::runByHand(m_a.program());
    ASSERT_TRUE(m_a.heldBy(second->processId()));
    EXPECT_EQ(Services::status(m_a.service()), Services::State::Running);
    QString error;
    EXPECT_TRUE(Services::stop(m_a.service(), 10000, &error)) << error.toStdString();
    EXPECT_TRUE(BuiltCollector::ended(*second));
}

TEST_F(OneCollector, CollectorsOfTwoInstallationsInDifferentFoldersBothRun)
{
    const auto byHand = BuiltCollector::runByHand(m_a.program());
    const qint64 service = startService(m_b);
    ASSERT_TRUE(m_a.heldBy(byHand->processId()));
    ASSERT_GT(service, 0);
    EXPECT_EQ(m_b.holder(), service);
    EXPECT_EQ(Services::status(m_a.service()), Services::State::Running);
    EXPECT_EQ(Services::status(m_b.service()), Services::State::Running);

    // Stopping one leaves the other running.
    QString error;
    EXPECT_TRUE(Services::stop(m_a.service(), 10000, &error)) << error.toStdString();
    EXPECT_TRUE(BuiltCollector::ended(*byHand));
    EXPECT_EQ(Services::status(m_b.service()), Services::State::Running);
    EXPECT_EQ(StandInDaemon::processesOf(m_b.program()), QList<qint64>{service});
}

// A stop signals only this installation's collector run by this user: any
// other holder of the pid file is named and never signalled; a start fails
// and names it too, and starts no collector beside it.
TEST_F(OneCollector, AnyOtherHolderOfThePidFileIsNeverSignalled)
{
    std::unique_ptr<QProcess> process;
    PidFile::Claim ours;
    const struct {
        const char* holder;
        bool needsRoot;
        std::function<qint64()> hold;
    } rows[] = {
        {"a program that is no collector", false,
         [&] {
             ours = PidFile::hold(m_a.pidFile());
             return ours.file ? qint64(::getpid()) : 0;
         }},
        {"another installation's collector", false,
         [&] {
             process = BuiltCollector::runByHand(m_b.program(), {{"ORVANE_COLLECTOR_DIR", m_a.folder()}});
             return process->processId();
         }},
        {"this installation's collector run by another user", true,
         [&] {
             QFile::setPermissions(m_a.root(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther);
             QFile::setPermissions(m_a.folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
             process = BuiltCollector::runByHand(
                 m_a.program(), {}, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
             return process->processId();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.holder);
        if (row.needsRoot && ::geteuid() != 0)
            continue;
        const qint64 pid = row.hold();
        ASSERT_TRUE(m_a.heldBy(pid));
        EXPECT_EQ(Services::status(m_a.service()), Services::State::Running);
        const QString heldBy = QString("its pid file %1 is held by process %2, which is not %3 run by this user.")
                                   .arg(m_a.pidFile())
                                   .arg(pid)
                                   .arg(m_a.program());
        QString error;
        EXPECT_FALSE(Services::stop(m_a.service(), 5000, &error));
        EXPECT_EQ(error, "The service OrvaneCollect could not be stopped: " + heldBy);
        EXPECT_EQ(m_a.holder(), pid);
        EXPECT_FALSE(Services::start(m_a.service(), 5000, &error));
        EXPECT_EQ(error, "The service OrvaneCollect was not started: " + heldBy);
        EXPECT_EQ(m_a.holder(), pid);
        ours.file.reset();
        if (process) {
            process->terminate();
            EXPECT_TRUE(BuiltCollector::ended(*process));
            process.reset();
        }
        EXPECT_TRUE(StandInDaemon::processesOf(m_a.program()).isEmpty());
    }
}

} // namespace
