#include "monitor/SingleInstance.h"

#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Monitor;

namespace {

const QString Program = QStringLiteral(ORVANE_BINARY_DIR "/monitor/orvane_monitor");

// The monitor run as a program for one user: its registry, configuration
// and runtime folders are temporary ones.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* sub : {"registry", "config", "run"})
            ASSERT_TRUE(QDir(m_dir.path()).mkpath(sub));
        // The Monitor key, as the installation leaves it, so the first start shows no box.
        QFile hive(path("registry/HKLM.reg"));
        ASSERT_TRUE(hive.open(QIODevice::WriteOnly));
        hive.write("Windows Registry Editor Version 5.00\n\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane\\Monitor]\n\n");
        hive.close();
        QFile::setPermissions(path("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
        m_env.insert("ORVANE_REGISTRY", path("registry"));
        m_env.insert("XDG_CONFIG_HOME", path("config"));
        m_env.insert("XDG_RUNTIME_DIR", path("run"));
    }

    void TearDown() override
    {
        if (m_first.state() != QProcess::NotRunning) {
            m_first.kill();
            m_first.waitForFinished(10000);
        }
    }

    QString path(const QString& sub) const { return QDir(m_dir.path()).filePath(sub); }
    QString autostartEntry() const { return path("config/autostart/orvane-monitor.desktop"); }

    // Runs a second start to its end; false when it does not end in time.
    bool runSecond(int* exitCode)
    {
        QProcess second;
        second.setProcessEnvironment(m_env);
        second.start(Program, {});
        if (!second.waitForFinished(30000)) {
            second.kill();
            second.waitForFinished(10000);
            return false;
        }
        *exitCode = second.exitCode();
        return second.exitStatus() == QProcess::NormalExit;
    }

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QProcess m_first;
};

TEST_F(SingleInstanceTest, SecondStartEndsAtOnceAndWritesNothing)
{
    m_first.setProcessEnvironment(m_env);
    m_first.start(Program, {});
    ASSERT_TRUE(m_first.waitForStarted(10000));
    // The first instance is running once it has written its autostart entry.
    for (int i = 0; i < 300 && !QFile::exists(autostartEntry()); ++i)
        m_first.waitForFinished(100);
    ASSERT_TRUE(QFile::exists(autostartEntry())) << m_first.readAllStandardError().toStdString();
    ASSERT_EQ(m_first.state(), QProcess::Running);

    ASSERT_TRUE(QFile::remove(autostartEntry()));
    const QStringList hives = QDir(path("registry")).entryList(QDir::Files);
    int exitCode = -1;
    ASSERT_TRUE(runSecond(&exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(QFile::exists(autostartEntry()));
    EXPECT_EQ(QDir(path("registry")).entryList(QDir::Files), hives);
    EXPECT_EQ(m_first.state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, LockIsPerUserRuntimeFolder)
{
    ScopedEnv runtime("XDG_RUNTIME_DIR", path("run").toUtf8());
    EXPECT_EQ(SingleInstance::lockPath(), path("run/orvane/orvane_monitor.lock"));
    {
        SingleInstance first;
        ASSERT_TRUE(first.acquire());
        SingleInstance second;
        EXPECT_FALSE(second.acquire());
        // A program started meanwhile ends at once, as the lock is held.
        int exitCode = -1;
        ASSERT_TRUE(runSecond(&exitCode));
        EXPECT_EQ(exitCode, 0);
        EXPECT_FALSE(QFile::exists(autostartEntry()));
    }
    SingleInstance again;
    EXPECT_TRUE(again.acquire());
    EXPECT_EQ((QFile::permissions(path("run/orvane")) & 0x0077).toInt(), 0);
}

} // namespace
