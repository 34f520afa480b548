#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/CuttingRelay.h"
#include "support/FileTraceLog.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A store confirmed by its token leaves its spool segment without a folder
// sync; the segment could come back after a power loss, marked with the
// store's token. The token is deleted only once that removal is durable: the
// spool's folder is synced between the segment's removal and the first
// statement that deletes a token after it. The store runs in a process of
// its own with the file-trace library preloaded; the relay records the
// statements in the same log.
namespace {

// The program's connections go through a relay at the server's port on
// another loopback address, which the registry's DBIP names.
constexpr const char* RelayAddress = "127.0.0.2";
const QString Site = QStringLiteral("9S9");

// What the store does after a store of a PBX's lines that was confirmed.
struct Steps {
    const char* what;
    QStringList steps;
};

void PrintTo(const Steps& steps, std::ostream* out)
{
    *out << steps.what;
}

const Steps Rows[] = {
    {"an external call-record row", {"chunk:PBX LINE 1|PBX LINE 2", "now:EXTERNAL ROW"}},
    {"the stop", {"chunk:PBX LINE 1|PBX LINE 2", "stop"}},
    // The spool cannot take the next read's lines: they are stored without it.
    {"a store that goes around the spool", {"chunk:PBX LINE 1|PBX LINE 2", "full", "chunk:PBX LINE 3"}},
};

class TokenDeletionOrderDb : public ::testing::TestWithParam<std::tuple<QString, Steps>> {
protected:
    QString dbType() const { return std::get<0>(GetParam()); }
    const Steps& row() const { return std::get<1>(GetParam()); }

    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(dbType());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, dbType()));
        m_reg.setProductValue("DBIP", RelayAddress);
        clean();
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
        ASSERT_TRUE(QDir(m_root).mkpath("Collector"));
    }

    void TearDown() override
    {
        if (DbConnection.isEmpty())
            return;
        clean();
        CloseDatabase();
    }

    void clean() { Recordset(DbConnection).execute("DELETE FROM tblrawdata WHERE SiteID = ?", {Site}); }

    QString folder() const { return m_root + "/Collector"; }

    QStringList stored() const
    {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT Data FROM tblrawdata WHERE SiteID = ? ORDER BY ID", {Site}))
            << rs.lastError().toStdString();
        QStringList data;
        for (; !rs.eof(); rs.moveNext())
            data << rs.field("Data").trimmed();
        return data;
    }

    TempRegistry m_reg;
    QTemporaryDir m_dir;
    QString m_root;
};

TEST_P(TokenDeletionOrderDb, TheSpoolFolderIsSyncedBetweenASegmentsRemovalAndTheNextTokenDelete)
{
    FileTraceLog log(m_root + "/trace.log", folder());
    CuttingRelay relay(dbType(), RelayAddress);
    ASSERT_NE(relay.port(), 0);
    relay.recordStatements(log.path());

    QProcess store;
    store.setProcessEnvironment(log.environment());
    store.start(QStringLiteral(ORVANE_TEST_STORE), QStringList{folder()} + row().steps);
    ASSERT_TRUE(store.waitForFinished(120000));
    ASSERT_EQ(store.exitCode(), 0) << store.readAllStandardError().toStdString();

    EXPECT_TRUE(log.inOrder(
        {"unlink " + folder() + "/CollectorSpool-*", "fsync " + folder(), "statement DELETE FROM tblrawstores*"}));
    QStringList lines;
    for (const QString& step : row().steps) {
        if (step.startsWith("chunk:") || step.startsWith("now:"))
            lines += step.section(':', 1).split('|');
    }
    EXPECT_EQ(stored(), lines);
}

INSTANTIATE_TEST_SUITE_P(Servers, TokenDeletionOrderDb,
                         ::testing::Combine(::testing::ValuesIn(TestDatabase::ServerTypes), ::testing::ValuesIn(Rows)));

} // namespace
