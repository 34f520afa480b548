#include "reports/reports/StoredCostWindow.h"

#include <gtest/gtest.h>

using namespace Reports;

// The read of a window of stored costs on each server: a range of DataID
// texts, or the window's IDs listed where
// longer call IDs could fall in that range, in DataID then ID order.
namespace {

using Server = SqlDialect::Server;

TEST(StoredCostWindow, AWindowHoldsIdsOfOneNumberOfDigits)
{
    const std::pair<qint64, qint64> cases[] = {
        {0, 9}, {1, 9}, {9, 9}, {10, 99}, {98, 99}, {100, 999}, {998, 999},
        {1000, 2999}, {9000, 9999}, {8500, 9999}, {10000, 11999}, {123456, 125455},
    };
    for (const auto& [from, last] : cases)
        EXPECT_EQ(StoredCostWindow::windowEnd(from), last) << from;
}

TEST(StoredCostWindow, AWindowIsReadAsARangeOrAListOnEachServer)
{
    struct Case {
        Server server;
        std::optional<qint64> highestCall;
        QString where;
        QStringList keys;
    };
    const Case cases[] = {
        {Server::MySql, 125455, "`DataID` >= '120000' AND `DataID` <= '121999'",
         {"`DataID`", "`ID`"}},
        {Server::PostgreSql, std::nullopt, "DataID >= '120000' AND DataID <= '121999'",
         {"DataID", "ID"}},
        {Server::SqlServer, 1199999, "[DataID] >= '120000' AND [DataID] <= '121999'",
         {"[DataID]", "[ID]"}},
        // A call with ten times the first ID: its text begins with the window's digits.
        {Server::PostgreSql, 1200000, "DataID IN ('120000','120001','120002')", {"DataID", "ID"}},
        {Server::SqlServer, 1200000, "[DataID] IN ('120000','120001','120002')", {"[DataID]", "[ID]"}},
    };
    for (const Case& c : cases) {
        const qint64 last = c.where.contains(" IN ") ? 120002 : 121999;
        const PagedSelect select = StoredCostWindow::windowSelect(SqlDialect(c.server), 120000, last, c.highestCall);
        EXPECT_EQ(select.where, c.where) << int(c.server);
        EXPECT_EQ(select.keys, c.keys) << int(c.server);
        EXPECT_EQ(select.columns, QStringList({c.keys.at(0), SqlDialect(c.server).name("Cost")})) << int(c.server);
        EXPECT_EQ(select.from, "tblcostcount");
        EXPECT_TRUE(select.binds.isEmpty());
    }
}

} // namespace
