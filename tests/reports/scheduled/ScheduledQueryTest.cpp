/*
 * Tests ScheduledQuery::build. It turns a preset definition, a task's account, extension and site
 * values, and a server into SQL text with ? placeholders plus the values to bind. Each parameter
 * case turns on switches through definition(), then compares the exact statement and binds, and
 * runs expectOrderingHandedOn on the query. With no Where, a single filter test decides the
 * condition. With a Where, its condition is bracketed and the filter is joined with AND. A
 * separate test checks which sum setting turns on the count by number.
 */
#include "reports/reports/PresetQuery.h"
#include "reports/scheduled/ScheduledQuery.h"

#include "support/CallStatementParts.h"

#include <gtest/gtest.h>

using namespace Reports;

// Which filter a scheduled report's statement applies, and how the parts
// are joined, per server.
namespace {

using Server = SqlDialect::Server;

// The switches a case turns on: E(xtension), A(ccount), S(ite) of
// [Options]; D(estNum), O(rigNum) of [Data]; C for the count by number.
PresetDefinition definition(const char* switches, const QString& where = {})
{
    PresetDefinition d;
    // Each letter present turns on its switch, in any order, and other characters are ignored.
    const QString on = QLatin1String(switches);
    d.extensionFilter = on.contains('E');
    d.accountFilter = on.contains('A');
    d.siteFilter = on.contains('S');
    d.flags.DestNum = on.contains('D');
    d.flags.OrigNum = on.contains('O');
    // C sets the flag together with the exact value DestNumC, the only pairing the count test
    // below shows turning the count on.
    if (on.contains('C')) {
        d.flags.Sum = true;
        d.sum = "DestNumC";
    }
    // The Where text goes in unchanged; bracketing and quote swapping are left to build.
    d.where = where;
    return d;
}

// The name also becomes the gtest case name, through the lambda that ends the instantiation.
struct QueryCase {
    const char* name;
    PresetDefinition definition;
    TaskFilters filters;
    Server server;
    QString sql;
    QVariantList binds;
};

class ScheduledQueryBuild : public ::testing::TestWithParam<QueryCase> { };

TEST_P(ScheduledQueryBuild, StatementAndBinds)
{
    const QueryCase& c = GetParam();
    const ScheduledQuery query = ScheduledQuery::build(c.definition, c.filters, c.server);
    EXPECT_EQ(query.sql.toStdString(), c.sql.toStdString());
    EXPECT_EQ(query.binds, c.binds);
    expectOrderingHandedOn(query);
}

// Account, extension and site in that order, as the binds show: Account binds 123, Extension 2001
// and Site 002.
const TaskFilters Filters{"123", "2001", "002"};
// Site ALL in capitals binds nothing and adds the site ordering instead of a site condition.
const TaskFilters AllSites{"123", "2001", "ALL"};
const QString All = "SELECT * FROM tblphonedata";

// With no Where, the tests run in this order: Extension with DestNum, then Account, then Extension
// with OrigNum, which binds the extension against DestNum, then Site. Without a number column,
// Extension falls through. With a Where, Account is not tested. Double quotes become single on SQL
// Server and PostgreSQL. An ORDER BY in the definition comes after any filter and replaces the
// site ordering. The count selects DestNum with its count and adds GROUP BY DestNum only once.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduledQueryBuild,
    ::testing::Values(
        // No Where: the first test that passes decides.
        QueryCase{"NoFilter", definition(""), Filters, Server::MySql, All, {}},
        QueryCase{"ExtensionWithDestNum", definition("EAD"), Filters, Server::MySql, All + " WHERE Extension = ?", {"2001"}},
        QueryCase{"AccountBeforeOrigNum", definition("EAO"), Filters, Server::MySql, All + " WHERE Account = ?", {"123"}},
        QueryCase{"ExtensionWithOrigNumIsTheDialledNumber", definition("EO"), Filters, Server::MySql, All + " WHERE DestNum = ?", {"2001"}},
        QueryCase{"ExtensionWithoutNumberColumnsFallsThrough", definition("ES"), Filters, Server::MySql, All + " WHERE Site = ?", {"002"}},
        QueryCase{"AllSitesOrdersByDayTimeSite", definition("S"), AllSites, Server::PostgreSql, All + " " + PresetQuery::siteOrdering(Server::PostgreSql), {}},
        QueryCase{"AllIsExact", definition("S"), TaskFilters{"", "", "all"}, Server::MySql, All + " WHERE Site = ?", {"all"}},
        QueryCase{"EmptyValuesAreBoundAsTheyStand", definition("A"), TaskFilters{}, Server::MySql, All + " WHERE Account = ?", {""}},
        // With a Where: its condition, then the filter.
        QueryCase{"WhereAlone", definition("A", "WHERE Internal = 0"), Filters, Server::MySql, All + " WHERE (Internal = 0)", {}},
        QueryCase{"WhereAndExtension", definition("EDS", "WHERE Internal = 0"), Filters, Server::MySql, All + " WHERE (Internal = 0) AND Extension = ?", {"2001"}},
        QueryCase{"WhereAndSite", definition("S", "WHERE Duration = \"00:00:00\""), Filters, Server::MySql, All + " WHERE (Duration = \"00:00:00\") AND Site = ?", {"002"}},
        QueryCase{"WhereAndAllSites", definition("S", "WHERE Internal = 0"), AllSites, Server::MySql, All + " WHERE (Internal = 0) " + PresetQuery::siteOrdering(Server::MySql), {}},
        QueryCase{"QuotesSwapOnSqlServer", definition("S", "WHERE Duration = \"00:00:00\""), Filters, Server::SqlServer, All + " WHERE (Duration = '00:00:00') AND Site = ?", {"002"}},
        QueryCase{"QuotesSwapOnPostgreSql", definition("", "WHERE Duration = \"00:00:00\""), Filters, Server::PostgreSql, All + " WHERE (Duration = '00:00:00')", {}},
        QueryCase{"OrderingValue", definition("", "ORDER BY Duration DESC"), Filters, Server::MySql, All + " ORDER BY Duration DESC", {}},
        QueryCase{"OrderingValueWithExtension", definition("E", "order by Duration DESC"), Filters, Server::MySql, All + " WHERE Extension = ? order by Duration DESC", {"2001"}},
        QueryCase{"DefinitionOrderingWinsOverSites", definition("S", "WHERE Internal = 0 ORDER BY Duration"), AllSites, Server::MySql, All + " WHERE (Internal = 0) ORDER BY Duration", {}},
        QueryCase{"AccountIsNotTestedWithAWhere", definition("A", "WHERE Internal = 1"), Filters, Server::MySql, All + " WHERE (Internal = 1)", {}},
        // The count by number groups its rows.
        QueryCase{"CountByNumber", definition("DC"), Filters, Server::PostgreSql, "SELECT DestNum, COUNT(DestNum) FROM tblphonedata GROUP BY DestNum", {}},
        QueryCase{"CountByNumberWithItsOwnGroup", definition("DC", "WHERE Internal = 0 GROUP BY DestNum"), Filters, Server::MySql, "SELECT DestNum, COUNT(DestNum) FROM tblphonedata WHERE (Internal = 0) GROUP BY DestNum", {}}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

// The count needs the flag on and the value DestNumC matched case-sensitively; either one alone is
// not enough.
TEST(ScheduledQueryCount, OnlyTheExactSumSwitchesTheCount)
{
    PresetDefinition d;
    d.flags.Sum = true;
    d.sum = "DestNumC";
    EXPECT_TRUE(ScheduledQuery::countsByNumber(d));
    d.sum = "destnumc";
    EXPECT_FALSE(ScheduledQuery::countsByNumber(d));
    d.sum = "DestNumC";
    d.flags.Sum = false;
    EXPECT_FALSE(ScheduledQuery::countsByNumber(d));
}

} // namespace
