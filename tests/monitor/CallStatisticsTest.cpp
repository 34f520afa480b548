#include "monitor/CallStatistics.h"

#include <gtest/gtest.h>

using namespace Monitor;

namespace {

TEST(CallStatistics, MostActiveExtension)
{
    const struct {
        const char* name;
        QList<ExtensionCount> counts;
        const char* expected;
    } cases[] = {
        {"no calls", {}, ""},
        {"only trunks", {{"T01", 9}, {"T02", 4}}, ""},
        {"trunks never win", {{"201", 2}, {"T01", 50}}, "201"},
        {"a lower-case t is no trunk", {{"T01", 50}, {"t01", 3}, {"202", 2}}, "t01"},
        {"a tie keeps the first", {{"201", 3}, {"202", 3}, {"203", 1}}, "201"},
        {"the highest count", {{"201", 1}, {"202", 3}, {"203", 2}}, "202"},
        {"an empty extension can win", {{"", 4}, {"201", 1}}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mostActiveExtension(c.counts).toStdString(), c.expected) << c.name;
}

TEST(CallStatistics, CountListGroupsAndOrdersByCharacterCodes)
{
    EXPECT_EQ(extensionCountsSql(SqlDialect(SqlDialect::Server::MySql)),
              "SELECT Extension COLLATE utf8mb4_bin AS Ext, COUNT(*) AS Calls FROM tblphonedata "
              "GROUP BY Ext ORDER BY Ext");
    EXPECT_EQ(extensionCountsSql(SqlDialect(SqlDialect::Server::PostgreSql)),
              "SELECT Extension AS Ext, COUNT(*) AS Calls FROM tblphonedata "
              "GROUP BY Extension ORDER BY Extension COLLATE \"C\"");
    EXPECT_EQ(extensionCountsSql(SqlDialect(SqlDialect::Server::SqlServer)),
              "SELECT Extension COLLATE Latin1_General_BIN AS Ext, COUNT(*) AS Calls "
              "FROM tblphonedata GROUP BY Extension COLLATE Latin1_General_BIN ORDER BY Ext");
}

TEST(CallStatistics, UnknownServerTypeReadsNothing)
{
    DatabaseSettings settings;
    settings.setType("4");
    const CallStatistics stats = refreshCallStatistics(settings);
    EXPECT_FALSE(stats.notYetProcessed);
    EXPECT_FALSE(stats.answered);
    EXPECT_FALSE(stats.longestCall);
    EXPECT_EQ(stats.mostActiveExtension, "");
    ASSERT_EQ(stats.errors.size(), 1);
    EXPECT_TRUE(stats.errors[0].contains("\"4\""));
}

} // namespace
