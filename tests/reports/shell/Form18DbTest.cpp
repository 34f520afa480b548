/*
 * Checks, once for each configured database server, that CallStats counts the rows of tblphonedata
 * and that the Form18 window's total label shows that count. Rows added by these tests carry the
 * site H13, so SetUp and TearDown can delete just those. The exact-count test deletes every row,
 * but only inside a transaction that is rolled back. The window test closes the shared connection
 * before the window refreshes, then reads its own counts around each refresh.
 */
#include "reports/shell/CallStats.h"
#include "reports/shell/Form18.h"
#include "shared/Recordset.h"
#include "support/EventWait.h"
#include "support/ReportsWindows.h"
#include "support/RolledBackTransaction.h"
#include "support/TestDatabase.h"

#include <QLabel>
#include <QTest>

using namespace Reports;

// The call count of the statistics main window on the real servers. Other
// tests write tblphonedata too: exact counts are taken inside a transaction
// that is rolled back, and the window's own count is checked against the
// counts read just before and after it.
namespace {

const QString Site = QStringLiteral("H13");

class StatsWindowDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        // Deleting in SetUp as well clears rows left behind by an earlier run that stopped before
        // its TearDown.
        removeOurCalls();
    }

    void TearDown() override
    {
        // The rows are removed only when the test got past its fatal checks and the database can
        // still be opened.
        if (!HasFatalFailure() && OpenDatabase())
            removeOurCalls();
        m_session.UseStatsMainForm = false;
        ReportsWindowTest::TearDown();
    }

    static void removeOurCalls() { Recordset(DbConnection).execute("DELETE FROM tblphonedata WHERE Site = ?", {Site}); }

    // Adds call records of this test's site, in statements of up to 500 rows.
    static void addCalls(int count)
    {
        // A count of 1233 is sent as statements of 500, 500 and 233 rows, and a count of 0 sends
        // none.
        for (int done = 0; done < count;) {
            QStringList rows;
            for (int i = 0; i < 500 && done < count; ++i, ++done)
                rows << QString("('02/01/2025', '2%1', '%2')").arg(done % 1000, 3, 10, QChar('0')).arg(Site);
            ASSERT_TRUE(Recordset(DbConnection)
                            .execute("INSERT INTO tblphonedata (Date, Extension, Site) VALUES " + rows.join(", ")));
        }
    }

    static qint64 count()
    {
        // The window test leaves DbConnection empty after CloseDatabase, so the count reopens it
        // first.
        if (DbConnection.isEmpty())
            OpenDatabase();
        // A failed count comes back as -1, which the window test's ASSERT_GE(before, 3) rejects.
        return CallStats::countCallRecords(nullptr).value_or(-1);
    }

    TempRegistry m_registry;
};

TEST_P(StatsWindowDb, CountsEveryCallRecord)
{
    RolledBackTransaction scope(DbConnection, {"tblphonedata"});
    ASSERT_TRUE(scope.started()) << scope.error().toStdString();
    const struct {
        int added;
        qint64 total;
    } steps[] = {{0, 0}, {1, 1}, {1233, 1234}};
    // Every row is deleted, including other tests' rows, which is why this runs only inside the
    // rolled-back scope.
    ASSERT_TRUE(Recordset(DbConnection).execute("DELETE FROM tblphonedata"));
    for (const auto& s : steps) {
        addCalls(s.added);
        QString error;
        EXPECT_EQ(CallStats::countCallRecords(&error), s.total) << error.toStdString();
    }
}

TEST_P(StatsWindowDb, WindowShowsTheCountAfterEachRefresh)
{
    addCalls(3);
    const qint64 before = count();
    ASSERT_GE(before, 3);
    CloseDatabase();

    m_session.UseStatsMainForm = true;
    m_session.AccessRights = Rights("111111");
    Form18* stats = show<Form18>();
    auto* total = stats->findChild<QLabel*>("Label12");
    // Frame2, the wait panel, is hidden once the window's first refresh has ended.
    ASSERT_TRUE(waitUntil([stats] { return !stats->findChild<QWidget*>("Frame2")->isVisible(); }));
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    const qint64 after = count();
    // Other writers may change the table while the window counts, so its figure is only required
    // to lie between the counts read before and after.
    EXPECT_GE(total->text().toLongLong(), qMin(before, after));
    EXPECT_LE(total->text().toLongLong(), qMax(before, after));

    addCalls(2);
    const qint64 more = count();
    CloseDatabase();
    // A click on the "Refresh Stats" caption makes the window count again on its own connection.
    QTest::mouseClick(stats->findChild<QWidget*>("Label13"), Qt::LeftButton);
    const qint64 latest = count();
    EXPECT_GE(total->text().toLongLong(), qMin(more, latest));
    EXPECT_LE(total->text().toLongLong(), qMax(more, latest));
    EXPECT_FALSE(stats->findChild<QWidget*>("Frame2")->isVisible());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// The suite runs once per server type, and each instance is named after its server.
INSTANTIATE_TEST_SUITE_P(Servers, StatsWindowDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
