/*
 * Tests the parts of CallStatistics that need no server: choosing the most active extension from
 * counts, the grouping query each SQL dialect gets, and what a refresh reports for a server type
 * it does not know.
 */
#include "monitor/CallStatistics.h"

#include <gtest/gtest.h>

using namespace Monitor;

namespace {

TEST(CallStatistics, MostActiveExtension)
{
    // An extension starting with upper-case "T" is a trunk and never wins, a lower-case "t" is an
    // ordinary extension, and ties keep the earlier entry. The empty extension is an ordinary
    // value, so it wins with 4 over "201" with 1, which gives the same result as having no winner.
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

// Each server groups and orders by a binary collation, so ordering follows character codes and
// matches the tie rule of mostActiveExtension; %1 fills both places in the query.
TEST(CallStatistics, CountListGroupsAndOrdersByCharacterCodes)
{
    const struct {
        SqlDialect::Server server;
        const char* binary;
    } cases[] = {
        {SqlDialect::Server::MySql, "Extension COLLATE utf8mb4_bin"},
        {SqlDialect::Server::PostgreSql, "Extension COLLATE \"C\""},
        {SqlDialect::Server::SqlServer, "Extension COLLATE Latin1_General_BIN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extensionCountsSql(SqlDialect(c.server)),
                  QStringLiteral("SELECT %1 AS Ext, COUNT(*) AS Calls FROM tblphonedata GROUP BY %1 ORDER BY Ext")
                      .arg(QLatin1String(c.binary)));
}

// For server type "4" every figure stays empty or zero, and the one error quotes the type.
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
