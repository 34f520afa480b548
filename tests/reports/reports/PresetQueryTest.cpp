/*
 * Checks the SQL text, the bound values and the count statement that PresetQuery::build makes from
 * a preset definition, the filter boxes, the mitel5000 switch, the server and the group members.
 * Each QueryCase row runs once for each of the three servers. Placeholders in the expected text
 * are swapped for that server's parts before comparing. The expected count statement comes from
 * the same row: the site ordering and a trailing ORDER BY outside quotes are dropped, and the rest
 * is wrapped in SELECT COUNT(*). A separate test checks when usesGroup reads the group's members.
 */
#include "reports/reports/PresetQuery.h"

#include "support/CallStatementParts.h"

#include <gtest/gtest.h>

using namespace Reports;

// The statement of each preset report case on the three servers: its SQL
// text and the values bound to it. Box texts never reach the SQL text.
namespace {

using Server = SqlDialect::Server;

// One expected statement; name also becomes the instantiated test's name, with the server
// appended.
struct QueryCase {
    const char* name;
    PresetDefinition definition;
    FilterBoxes boxes;
    // Passed to build as its third argument; in the rows below, turning it on makes the extension
    // test use OrigNum instead of Extension.
    bool mitel5000 = false;
    // Group members passed to build; each becomes one ? in the IN list and one bound value, in
    // this order, and a named group with none selects nothing (1 = 0).
    QStringList members;
    // "<SITE>" stands for the site ordering, "Q" for the server's value quote
    // in a Where written with double quotes.
    QString sql;
    // Compared exactly and in order with query.binds, so every box text the statement uses must
    // appear here and never in sql.
    QVariantList binds;
};

// Starts with both number tests passed, then lets the lambda override fields, so each row states
// only what differs from that base.
PresetDefinition definition(std::function<void(PresetDefinition&)> set)
{
    PresetDefinition d;
    d.destNumTest = true; // a [Data] DestNum/OrigNum that is not written counts as passed
    d.origNumTest = true;
    set(d);
    return d;
}

// With the defaults no site or group is chosen ("ALL"), while extension and account hold values
// that only the rows switching those filters on should bind.
FilterBoxes boxes(QString extension = "2001", QString account = "1234", QString site = "ALL", QString group = "ALL")
{
    FilterBoxes b;
    b.extension = extension;
    b.account = account;
    b.site = site;
    b.group = group;
    return b;
}

const QList<QueryCase>& cases()
{
    // Built once as a function-local static, so ValuesIn always reads the same list.
    static const QList<QueryCase> all = {
        {"AccountReport", definition([](auto& d) { d.accountFilter = true; }), boxes(), false, {}, "SELECT * FROM tblphonedata WHERE Account = ?", {"1234"}},
        {"AllSitesSortsByDay", definition([](auto& d) { d.siteFilter = true; }), boxes(), false, {}, "SELECT * FROM tblphonedata <SITE>", {}},
        {"AllInAnyCase", definition([](auto& d) { d.siteFilter = true; }), boxes("", "", "all"), false, {}, "SELECT * FROM tblphonedata <SITE>", {}},
        {"ExtensionWithDestNum",
         definition([](auto& d) {
             // With destNumTest kept and origNumTest off, the extension is matched both as typed
             // and with one trailing space, e.g. "2001" and "2001 ".
             d.extensionFilter = true;
             d.destNumTest = true;
             d.origNumTest = false;
         }),
         boxes(),
         false,
         {},
         "SELECT * FROM tblphonedata WHERE (Extension = ? OR Extension = ?)",
         {"2001", "2001 "}},
        {"ExtensionBeatsAccount",
         definition([](auto& d) {
             // Both filters on, yet only the extension condition appears and the account box is
             // never bound.
             d.extensionFilter = true;
             d.accountFilter = true;
         }),
         boxes(),
         false,
         {},
         "SELECT * FROM tblphonedata WHERE (Extension = ? OR Extension = ?)",
         {"2001", "2001 "}},
        {"ExtensionOnMitel5000",
         definition([](auto& d) {
             // With mitel5000 on, the same two-value extension test is written against OrigNum.
             d.extensionFilter = true;
             d.origNumTest = false;
         }),
         boxes(),
         true,
         {},
         "SELECT * FROM tblphonedata WHERE (OrigNum = ? OR OrigNum = ?)",
         {"2001", "2001 "}},
        {"ExtensionWithOrigNumOnly",
         definition([](auto& d) {
             // With destNumTest off and mitel5000 on, the expected statement is a single DestNum =
             // ? with one bound value instead of the two-value form.
             d.extensionFilter = true;
             d.destNumTest = false;
         }),
         boxes(),
         true,
         {},
         "SELECT * FROM tblphonedata WHERE DestNum = ?",
         {"2001"}},
        {"OneSite", definition([](auto& d) { d.siteFilter = true; }), boxes("", "", "007"), false, {}, "SELECT * FROM tblphonedata WHERE Site = ?", {"007"}},
        {"GroupMembersBound", definition([](auto& d) { d.groupFilter = true; }), boxes("", "", "ALL", "Sales"), false, {"201", "202"}, "SELECT * FROM tblphonedata WHERE Extension IN (?, ?)", {"201", "202"}},
        {"GroupWithoutMembersSelectsNothing", definition([](auto& d) { d.groupFilter = true; }), boxes("", "", "ALL", "Empty"), false, {}, "SELECT * FROM tblphonedata WHERE 1 = 0", {}},
        {"AllGroups", definition([](auto& d) { d.groupFilter = true; }), boxes(), false, {}, "SELECT * FROM tblphonedata", {}},
        {"NoFilter", definition([](auto&) {}), boxes(), false, {}, "SELECT * FROM tblphonedata", {}},
        {"WhereCondition", definition([](auto& d) { d.where = "WHERE Internal = 0"; }), boxes(), false, {}, "SELECT * FROM tblphonedata WHERE (Internal = 0)", {}},
        {"WhereInDoubleQuotes", definition([](auto& d) { d.where = "WHERE Duration = \"00:00:00\""; }), boxes(), false, {}, "SELECT * FROM tblphonedata WHERE (Duration = Q00:00:00Q)", {}},
        {"OrderingAfterExtension",
         definition([](auto& d) {
             // A Where holding only an ordering is placed after the filter's condition, with no
             // AND.
             d.extensionFilter = true;
             d.where = "ORDER BY Duration DESC";
         }),
         boxes(),
         false,
         {},
         "SELECT * FROM tblphonedata WHERE (Extension = ? OR Extension = ?) ORDER BY Duration DESC",
         {"2001", "2001 "}},
        {"ConditionAndExtension",
         definition([](auto& d) {
             // Lowercase where and order by are still recognised as clauses; the condition is
             // bracketed and joined with AND, and the ordering keeps the case it was written in.
             d.extensionFilter = true;
             d.where = "where Trunk = 'T1' order by Time";
         }),
         boxes(),
         false,
         {},
         "SELECT * FROM tblphonedata WHERE (Extension = ? OR Extension = ?) AND (Trunk = 'T1') order by Time",
         {"2001", "2001 "}},
        {"ConditionWithAllSites",
         definition([](auto& d) {
             // With every site chosen, the site ordering follows the bracketed condition.
             d.siteFilter = true;
             d.where = "WHERE Trunk = 'T1'";
         }),
         boxes(),
         false,
         {},
         "SELECT * FROM tblphonedata WHERE (Trunk = 'T1') <SITE>",
         {}},
        {"OwnOrderingBeatsSiteOrdering",
         definition([](auto& d) {
             // The definition's own ORDER BY takes the place of the site ordering instead of being
             // combined with it.
             d.siteFilter = true;
             d.where = "ORDER BY Duration DESC";
         }),
         boxes(),
         false,
         {},
         "SELECT * FROM tblphonedata ORDER BY Duration DESC",
         {}},
        {"ConditionWithOneSite",
         definition([](auto& d) {
             // A single site puts Site = ? first, then the bracketed condition.
             d.siteFilter = true;
             d.where = "WHERE Internal = 0";
         }),
         boxes("", "", "003"),
         false,
         {},
         "SELECT * FROM tblphonedata WHERE Site = ? AND (Internal = 0)",
         {"003"}},
        {"OrderingAfterAccount",
         definition([](auto& d) {
             d.accountFilter = true;
             d.where = "ORDER BY Date";
         }),
         boxes(),
         false,
         {},
         "SELECT * FROM tblphonedata WHERE Account = ? ORDER BY Date",
         {"1234"}},
        {"GroupAndCondition",
         definition([](auto& d) {
             // The group's IN list comes before the bracketed condition.
             d.groupFilter = true;
             d.where = "WHERE Internal = 0";
         }),
         boxes("", "", "ALL", "Sales"),
         false,
         {"201"},
         "SELECT * FROM tblphonedata WHERE Extension IN (?) AND (Internal = 0)",
         {"201"}},
        {"WordsInQuotesAreNoClauses", definition([](auto& d) { d.where = "WHERE Trunk <> 'ORDER BY x'"; }), boxes(), false, {}, "SELECT * FROM tblphonedata WHERE (Trunk <> 'ORDER BY x')", {}},
        {"CountByNumberIsGrouped",
         definition([](auto& d) {
             // The Sum switch with sum naming DestNumC in any letter case turns the query into a
             // per-number count grouped by DestNum.
             d.flags.Sum = true;
             d.sum = "destnumc";
         }),
         boxes(),
         false,
         {},
         "SELECT DestNum, COUNT(DestNum) AS NumberCount FROM tblphonedata GROUP BY DestNum",
         {}},
        {"CountByNumberKeepsItsOwnGrouping",
         definition([](auto& d) {
             // A GROUP BY already in the Where is kept as written and not added a second time.
             d.flags.Sum = true;
             d.sum = "DestNumC";
             d.where = "WHERE Internal = 0 GROUP BY DestNum ORDER BY DestNum";
         }),
         boxes(),
         false,
         {},
         "SELECT DestNum, COUNT(DestNum) AS NumberCount FROM tblphonedata WHERE (Internal = 0) GROUP BY DestNum "
         "ORDER BY DestNum",
         {}},
        {"SumOffIsPlain", definition([](auto& d) { d.sum = "DestNumC"; }), boxes(), false, {}, "SELECT * FROM tblphonedata", {}},
        {"QuotesAndSemicolonsStayValues", definition([](auto& d) { d.accountFilter = true; }), boxes("", "1'; DROP TABLE tblsite; --\""), false, {}, "SELECT * FROM tblphonedata WHERE Account = ?", {"1'; DROP TABLE tblsite; --\""}},
    };
    return all;
}

// Google Test prints parameters with this in its messages, so a failing case shows only its name.
void PrintTo(const QueryCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each parameter pairs one case with one server; Combine below produces every pairing.
class PresetQueryTest : public ::testing::TestWithParam<std::tuple<QueryCase, Server>> { };

TEST_P(PresetQueryTest, StatementAndBoundValues)
{
    const auto& [c, server] = GetParam();
    const PresetQuery query = PresetQuery::build(c.definition, c.boxes, c.mitel5000, server, c.members);
    QString expected = c.sql;
    // The expected site ordering is whatever siteOrdering returns for this server, so only its
    // position is tested here.
    expected.replace("<SITE>", PresetQuery::siteOrdering(server));
    // MySQL keeps the double quotes of the Where; the other two servers expect single quotes.
    expected.replace("Q00:00:00Q", server == Server::MySql ? "\"00:00:00\"" : "'00:00:00'");
    EXPECT_EQ(query.sql.toStdString(), expected.toStdString());
    EXPECT_EQ(query.binds, c.binds);
    // The count has the same condition and grouping, and no ordering.
    QString unordered = c.sql;
    // The count expects no site ordering, so the placeholder and its leading space go entirely.
    unordered.replace(" <SITE>", "");
    unordered.replace("Q00:00:00Q", server == Server::MySql ? "\"00:00:00\"" : "'00:00:00'");
    // Only the last ORDER BY counts, and only if no quote follows it: in WordsInQuotesAreNoClauses
    // the match lies inside 'ORDER BY x', the rest holds a quote, and nothing is cut.
    const qsizetype order = unordered.lastIndexOf(" ORDER BY ", -1, Qt::CaseInsensitive);
    if (order >= 0 && !unordered.mid(order).contains('\''))
        unordered.truncate(order);
    // The whole statement, including any GROUP BY, becomes a derived table named q, so grouped
    // rows are counted rather than records.
    EXPECT_EQ(query.countSql.toStdString(), ("SELECT COUNT(*) FROM (" + unordered + ") q").toStdString());
    expectOrderingHandedOn(query);
}

INSTANTIATE_TEST_SUITE_P(Cases, PresetQueryTest,
                         ::testing::Combine(::testing::ValuesIn(cases()),
                                            ::testing::Values(Server::MySql, Server::PostgreSql, Server::SqlServer)),
                         [](const auto& info) {
                             // Appends the server to the row name, e.g. AccountReport_PostgreSql.
                             const Server server = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name)
                                 + (server == Server::MySql            ? "_MySql"
                                        : server == Server::PostgreSql ? "_PostgreSql"
                                                                       : "_SqlServer");
                         });

// usesGroup is true only when the group filter applies and a named group is chosen; "all" in any
// case means no group.
TEST(PresetQueryGroup, MembersAreReadOnlyForTheChosenGroupFilter)
{
    PresetDefinition d;
    d.groupFilter = true;
    EXPECT_TRUE(PresetQuery::usesGroup(d, boxes("", "", "ALL", "Sales")));
    EXPECT_FALSE(PresetQuery::usesGroup(d, boxes("", "", "ALL", "all")));
    // With the account filter also on, the group is not used even though one is named.
    d.accountFilter = true; // the account test comes first
    EXPECT_FALSE(PresetQuery::usesGroup(d, boxes("", "", "ALL", "Sales")));
}

} // namespace
