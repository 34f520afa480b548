#include "collector/RawStore.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/DebugLog.h"
#include "shared/Recordset.h"
#include "support/EventWait.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

using namespace Collector;

namespace {

const QString Site = QStringLiteral("961");

// The spool's folder on a 1 MiB filesystem: a tmpfs mounted for the test
// where it may (as root), else a spool that takes no more than 1 MiB.
class SmallDisk {
public:
    static constexpr qint64 kBytes = 1024 * 1024;
    explicit SmallDisk(const QString& path) : m_path(path)
    {
        QDir().mkpath(path);
        m_mounted = ::geteuid() == 0
            && QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=1m,mode=0700", "tmpfs", path}) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            QProcess::execute("umount", {m_path});
    }
    void limit(RawStore& store) const
    {
        if (!m_mounted)
            store.spool().setCapacity(kBytes);
    }

private:
    QString m_path;
    bool m_mounted = false;
};

class RawStoreDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        clean();
        ASSERT_TRUE(m_log.open(m_dir.path(), "Orvane Collector Service", "1.16.0"));
    }
    void TearDown() override
    {
        if (!DbConnection.isEmpty())
            clean();
        CloseDatabase();
    }
    void clean() { Recordset(DbConnection).execute("DELETE FROM tblrawdata WHERE SiteID = ?", {Site}); }

    int count(const QString& what) const
    {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT " + what + " AS n FROM tblrawdata WHERE SiteID = ?", {Site}))
            << rs.lastError().toStdString();
        return rs.field("n").toInt();
    }

    // A store whose database is down while *down holds.
    std::unique_ptr<RawStore> store(const QString& folder, std::shared_ptr<bool> down)
    {
        auto s = std::make_unique<RawStore>(folder);
        const QString connection = ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER",
                                                                TestDatabase::fixtureValue("DefaultSQLPass"));
        s->setOpener([down, connection](const QString& name, QString* error) {
            if (*down) {
                *error = "The database does not answer.";
                return false;
            }
            return Database::openConnection(connection, name, error);
        });
        s->setDebugLog(&m_log);
        return s;
    }

    QByteArray logText()
    {
        m_log.close();
        QFile file(m_dir.filePath(DebugLog::FileName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TempRegistry m_reg;
    QTemporaryDir m_dir;
    DebugLog m_log;
};

// The database is down and the spool's disk fills up: only the records
// neither can take are lost, each reported; once the database is back, the
// spool is stored at the next try and a restart stores nothing twice.
TEST_P(RawStoreDb, FullSpoolDiskLosesOnlyWhatNeitherTakes)
{
    const QString folder = m_dir.filePath("spool");
    SmallDisk disk(folder);
    const auto down = std::make_shared<bool>(true);
    std::unique_ptr<RawStore> s = store(folder, down);
    disk.limit(*s);

    int sent = 0;
    const auto send = [&](int n) {
        for (int i = 0; i < n; ++i, ++sent)
            s->StoreChunk({{Site, QString("%1 ").arg(sent, 6, 10, QChar('0')) + QString(1000, 'x'), {}}});
    };
    // About 750 records fill the disk.
    send(1200);
    EXPECT_TRUE(s->isOffline());
    EXPECT_EQ(count("COUNT(*)"), 0);

    // Back, with the disk still full: a new record goes to the database at once.
    *down = false;
    send(1);
    EXPECT_EQ(count("COUNT(*)"), 1);
    s->retryTimer().setInterval(10);
    ASSERT_TRUE(waitUntil([&] { return !s->hasSpooled(); }));
    send(300);

    // Restarted: nothing left to store again.
    s.reset();
    s = store(folder, down);
    EXPECT_FALSE(s->hasSpooled());
    EXPECT_TRUE(s->drain());
    s.reset();

    const QByteArray log = logText();
    const int lost = int(log.count("Data Lost! "));
    const int stored = count("COUNT(*)");
    EXPECT_GT(lost, 300);
    EXPECT_LT(lost, 600);
    EXPECT_EQ(stored, sent - lost);
    EXPECT_EQ(count("COUNT(DISTINCT Data)"), stored);
    EXPECT_EQ(log.count("The disk of the spool is full"), 1);
    EXPECT_EQ(log.count("The spool takes records again"), 1);
}

INSTANTIATE_TEST_SUITE_P(Servers, RawStoreDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
