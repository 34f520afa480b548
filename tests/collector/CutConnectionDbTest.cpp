#include "collector/CollectorService.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/CollectorRig.h"
#include "support/CuttingRelay.h"
#include "support/EventWait.h"
#include "support/FakePbx.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace Collector;

namespace {

const QString Site = QStringLiteral("053");
constexpr int kLines = 12;

// A collector whose connection to its server is cut at one point of the
// store of its rows, at several stores one after another, while a PBX sends
// one line a store. Whatever the driver says about the COMMIT, every line
// ends up in tblrawdata once.
class CutConnectionDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        m_rig.configure(m_reg);
        clean();
    }

    void TearDown() override
    {
        m_rig.stop();
        if (!DbConnection.isEmpty())
            clean();
        CloseDatabase();
    }

    void clean() { Recordset(DbConnection).execute("DELETE FROM tblrawdata WHERE SiteID = ?", {Site}); }

    // How many times each line is in tblrawdata.
    QMap<QString, int> stored() const
    {
        QMap<QString, int> times;
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT Data FROM tblrawdata WHERE SiteID = ?", {Site})) << rs.lastError().toStdString();
        for (; !rs.eof(); rs.moveNext())
            ++times[rs.field("Data")];
        return times;
    }

    TempRegistry m_reg;
    CollectorRig m_rig{""};
};

TEST_P(CutConnectionDb, EveryLineIsStoredOnceWhereverTheConnectionIsCut)
{
    struct Case {
        const char* what;
        CuttingRelay::Cut cut;
    };
    const QList<Case> cases = {
        {"before the rows' INSERT reaches the server", CuttingRelay::Cut::BeforeStatement},
        {"right after the server's answer to the rows' INSERT", CuttingRelay::Cut::AfterAnswer},
        {"after the COMMIT was sent, before its answer", CuttingRelay::Cut::AfterCommitSent},
    };
    const QString connection = ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER",
                                                            TestDatabase::fixtureValue("DefaultSQLPass"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        CuttingRelay relay(GetParam());
        ASSERT_NE(relay.port(), 0);
        relay.arm(c.cut, "INSERT INTO tblrawdata", 3);
        const QString throughRelay = connection + ";PORT=" + QString::number(relay.port());
        FakePbx pbx;
        ASSERT_TRUE(pbx.listen());
        CollectorService& collector = m_rig.start(
            {CollectorRig::site(Site, pbx.port())}, [throughRelay](const QString& name, QString* error) {
                return Database::openConnection(throughRelay, DatabaseSettings::Timeouts{5, 10}, name, error);
            });
        collector.store().retryTimer().setInterval(50);
        ASSERT_TRUE(pbx.waitForConnection());

        QMap<QString, int> sent;
        for (int i = 0; i < kLines; ++i) {
            const QString line = QStringLiteral("CUT %1 line %2").arg(int(c.cut)).arg(i);
            sent[line + "\r\n"] = 1;
            pbx.send({(line + "\n").toLatin1()});
            // Each line is a store of its own.
            waitUntil([] { return false; }, 150);
        }
        EXPECT_TRUE(waitUntil([&] { return stored().size() == kLines && !collector.store().hasSpooled(); }, 30000));
        EXPECT_EQ(relay.cuts(), 3);
        EXPECT_EQ(stored(), sent);
        m_rig.stop();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, CutConnectionDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
