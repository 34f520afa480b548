#include "reports/reports/StoredCostWindow.h"
#include "reports/costing/LookupService.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/RolledBackTransaction.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace Reports;

// The stored costs read a window of call IDs at a time give the answers of
// the whole table loaded at once, with one statement per window rather than
// per call or the whole table in memory.
namespace {

class StoredCostWindowDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
    }
    void TearDown() override { CloseDatabase(); }

    TempRegistry m_registry;
};

TEST_P(StoredCostWindowDb, GivesTheWholeTablesAnswersAWindowAtATime)
{
    RolledBackTransaction scope(DbConnection, {"tblcostcount"});
    ASSERT_TRUE(scope.started()) << scope.error().toStdString();
    Recordset sql(DbConnection);
    ASSERT_TRUE(sql.execute("DELETE FROM tblcostcount")) << sql.lastError().toStdString();
    constexpr qint64 Last = 3 * StoredCostWindow::Span + 10;
    const auto insert = [&sql](qint64 id, const QString& cost) {
        ASSERT_TRUE(sql.execute("INSERT INTO tblcostcount (DataID, Cost) VALUES (?, ?)", {QString::number(id), cost}))
            << sql.lastError().toStdString();
    };
    // Costs for some calls, two for a few (the one written first counts),
    // at both edges of a window.
    for (qint64 id = 1; id <= Last; id += 7)
        insert(id, QString::number(id) + ".07");
    for (const qint64 id : {qint64(8), StoredCostWindow::Span, StoredCostWindow::Span + 1, Last})
        insert(id, "9.99");
    insert(1, "1.11");

    QString error;
    const std::shared_ptr<const LookupService> whole =
        LookupService::load(DbConnection, {LookupTable::CostCount}, &error);
    ASSERT_TRUE(whole) << error.toStdString();
    StoredCostWindow window(DbConnection);
    for (qint64 id = 1; id <= Last; ++id) {
        const QString call = QString::number(id);
        ASSERT_EQ(window.cost(call), whole->storedCost(call)) << id;
    }
    EXPECT_FALSE(window.failed()) << window.lastError().toStdString();
    EXPECT_EQ(window.cost(u"1"), "1.07");   // back to an earlier window
    EXPECT_EQ(window.cost(u"x"), std::nullopt);
    // Windows of one number of digits: 1-9, 10-99, 100-999, 1000-2999,
    // 3000-4999, 5000-6009, then the first again.
    EXPECT_EQ(window.reads(), 7);
}

TEST_P(StoredCostWindowDb, AFailedReadIsNamed)
{
    Database::closeConnection(DbConnection);
    StoredCostWindow window(DbConnection);
    EXPECT_EQ(window.cost(u"1"), std::nullopt);
    EXPECT_TRUE(window.failed());
    EXPECT_TRUE(window.lastError().contains("tblcostcount"));
}

INSTANTIATE_TEST_SUITE_P(Servers, StoredCostWindowDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
