#include "collector/RawStore.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/Mitel3300Record.h"
#include "support/StallingRelay.h"
#include "support/StoreRetries.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Collector;

namespace {

const QString Site = QStringLiteral("057");
constexpr int kLines = 40;

// The server has the COMMIT of a store of 40 lines and commits it, but its
// answer is held back from the collector. Meanwhile the processor runs: it
// parses the 40 lines into calls and deletes them from tblrawdata. The
// collector then does not know whether the store was committed.
class HeldCommitDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        clean();
        m_reg.setProductValue("LostCalls", "0");
        ASSERT_TRUE(Recordset(DbConnection).execute("INSERT INTO tblsite (ID, Name, SystemCode) VALUES (?, ?, ?)", {Site.toInt(), "Held commit", "1"}));
        m_line = Mitel3300Record().sent();
        const QString processor = QDir(m_folder.path()).filePath("orvane_processor");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANE_BINARY_DIR "/loaders/orvane_processor"), processor));
    }

    void TearDown() override
    {
        if (!DbConnection.isEmpty())
            clean();
        CloseDatabase();
    }

    void clean()
    {
        Recordset sql(DbConnection);
        sql.execute("DELETE FROM tblsite WHERE ID = ?", {Site.toInt()});
        sql.execute("DELETE FROM tblrawdata WHERE SiteID = ?", {Site});
        sql.execute("DELETE FROM tblphonedata WHERE Site = ?", {Site});
    }

    QString productConnection() const
    {
        return ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER",
                                            TestDatabase::fixtureValue("DefaultSQLPass"));
    }

    // The installed processor, run to its end; its exit code.
    int runProcessor() const
    {
        QProcess run;
        run.start(QDir(m_folder.path()).filePath("orvane_processor"), {});
        if (!run.waitForFinished(120000)) {
            run.kill();
            run.waitForFinished();
        }
        return run.exitCode();
    }

    static int count(const QString& connection, const QString& sql)
    {
        Recordset rs(connection);
        EXPECT_TRUE(rs.open(sql, {Site})) << rs.lastError().toStdString();
        return rs.field("n").toInt();
    }

    TempRegistry m_reg;
    QTemporaryDir m_folder; // the processor's own folder
    QString m_line;         // a Mitel 3300 call
};

// Each line is one call, however the collector learns that the server holds
// the store: the processor has taken its lines from tblrawdata by then.
TEST_P(HeldCommitDb, AProcessorRunWhileTheCommitsAnswerIsHeldStoresEachLineOnce)
{
    struct Case {
        const char* what;
        StallingRelay::Then then;
    };
    const QList<Case> cases = {
        {"the answer never comes: the store's read time-out ends its wait", StallingRelay::Then::Hold},
        {"the connection fails after the COMMIT", StallingRelay::Then::Cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Recordset(DbConnection).execute("DELETE FROM tblphonedata WHERE Site = ?", {Site}));
        StallingRelay relay(quint16(TestDatabase::port(GetParam())));
        ASSERT_NE(relay.port(), 0);
        int processorRuns = 0;
        int calls = 0;
        relay.arm(
            StallingRelay::Commit::Reaches,
            [&] {
                // The server has the COMMIT: once the lines are there, the
                // processor makes them calls.
                const QString look = QStringLiteral("HeldCommitLook");
                if (Database::openConnection(productConnection(), look)) {
                    const QString raw = "SELECT COUNT(*) AS n FROM tblrawdata WHERE SiteID = ?";
                    for (QDeadlineTimer committed(30000);
                         !committed.hasExpired() && count(look, raw) < kLines;)
                        QThread::msleep(20);
                    for (QDeadlineTimer parsed(60000); !parsed.hasExpired() && count(look, raw) > 0;) {
                        EXPECT_EQ(runProcessor(), 0);
                        ++processorRuns;
                    }
                    calls = count(look, "SELECT COUNT(*) AS n FROM tblphonedata WHERE Site = ?");
                }
                Database::closeConnection(look);
            },
            c.then);

        QTemporaryDir folder;
        RawStore store(folder.path());
        store.setConnectionString(productConnection() + ";PORT=" + QString::number(relay.port()));
        store.setTimeouts(2, 3);
        QList<CapturedRecord> lines;
        for (int i = 0; i < kLines; ++i)
            lines << CapturedRecord{Site, m_line, {}};
        EXPECT_FALSE(store.StoreChunk(lines));
        // The store has given up; the processor's run ends first.
        for (QDeadlineTimer done(120000); !done.hasExpired() && !relay.fired();)
            QThread::msleep(20);
        ASSERT_TRUE(relay.fired());
        EXPECT_GE(processorRuns, 1);
        EXPECT_EQ(calls, kLines) << "the server committed the store";

        // The spool settles the store.
        retryUntil(store, [&] { return !store.hasSpooled(); });
        EXPECT_FALSE(store.hasSpooled());
        store.close();

        EXPECT_EQ(runProcessor(), 0);
        EXPECT_EQ(count(DbConnection, "SELECT COUNT(*) AS n FROM tblphonedata WHERE Site = ?"), kLines);
        EXPECT_EQ(count(DbConnection, "SELECT COUNT(*) AS n FROM tblrawdata WHERE SiteID = ?"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, HeldCommitDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
