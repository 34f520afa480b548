#include "shared/SqlDialect.h"

#include "shared/DatabaseSettings.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* dbType;
    const char* name;
    const char* expected;
};

TEST(SqlDialect, NamesAreQuotedAsTheServerNeeds)
{
    const NameCase cases[] = {
        NameCase{"1", "User", "`User`"},
        NameCase{"1", "3PTDatabase", "`3PTDatabase`"},
        NameCase{"1", "a`b", "`a``b`"},
        NameCase{"2", "Date", "[Date]"},
        NameCase{"2", "a]b", "[a]]b]"},
        // PostgreSQL folds bare names, so only names that must be quoted are.
        NameCase{"3", "SwitchIP", "SwitchIP"},
        NameCase{"3", "tblsite", "tblsite"},
        NameCase{"3", "Date", "Date"},
        NameCase{"3", "Time", "Time"},
        NameCase{"3", "Data", "Data"},
        NameCase{"3", "User", "\"User\""},
        NameCase{"3", "user", "\"user\""},
        NameCase{"3", "3PTDatabase", "\"3PTDatabase\""},
        NameCase{"3", "3PTUser", "\"3PTUser\""},
        NameCase{"3", "3PTPass", "\"3PTPass\""},
        NameCase{"3", "3PTName", "\"3PTName\""},
        NameCase{"3", "Order", "\"Order\""},
        NameCase{"3", "a b", "\"a b\""},
        NameCase{"3", "a\"b", "\"a\"\"b\""},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(SqlDialect::forType(c.dbType)->name(c.name).toStdString(), c.expected) << c.dbType;
}

struct LiteralCase {
    const char* dbType;
    const char* text;
    const char* expected;
};

TEST(SqlDialect, LiteralsEncloseTheTextWhole)
{
    const LiteralCase cases[] = {
        LiteralCase{"1", "plain", "\"plain\""},
        LiteralCase{"1", "say \"hi\"", "\"say \"\"hi\"\"\""},
        LiteralCase{"1", "O'Brien", "\"O'Brien\""},
        LiteralCase{"1", "C:\\Temp\\", "\"C:\\\\Temp\\\\\""},
        LiteralCase{"2", "O'Brien", "'O''Brien'"},
        LiteralCase{"2", "C:\\Temp", "'C:\\Temp'"},
        LiteralCase{"3", "O'Brien", "'O''Brien'"},
        LiteralCase{"3", "a\"b\\c", "'a\"b\\c'"},
        LiteralCase{"3", "", "''"},
    };
    for (const LiteralCase& c : cases)
        EXPECT_EQ(SqlDialect::forType(c.dbType)->literal(QString::fromUtf8(c.text)).toStdString(), c.expected);
}

TEST(SqlDialect, ServerTypesAndTheirForms)
{
    EXPECT_FALSE(SqlDialect::forType("4"));
    EXPECT_FALSE(SqlDialect::forType(""));
    for (const char* type : {"1", "2", "3"})
        EXPECT_EQ(SqlDialect::forType(type)->dbType(), type);

    const auto valueQuoteFor = [](const char* type) {
        DatabaseSettings settings;
        settings.setType(type);
        return settings.valueQuote();
    };
    EXPECT_EQ(valueQuoteFor("1"), "\"");
    EXPECT_EQ(valueQuoteFor("2"), "'");
    EXPECT_EQ(valueQuoteFor("3"), "'");
    EXPECT_EQ(valueQuoteFor("4"), "\"");

    EXPECT_EQ(SqlDialect::forType("2")->selectFirst(5, "* FROM tblrawdata"), "SELECT TOP 5 * FROM tblrawdata");
    EXPECT_EQ(SqlDialect::forType("1")->selectFirst(5, "* FROM tblrawdata"), "SELECT * FROM tblrawdata LIMIT 5");
    EXPECT_EQ(SqlDialect::forType("3")->selectFirst(1, "ID FROM tblsite"), "SELECT ID FROM tblsite LIMIT 1");

    EXPECT_EQ(SqlDialect::forType("1")->selectForUpdate("ID", "tblphonedata", "WHERE ID IN (?) ORDER BY ID"),
              "SELECT ID FROM `tblphonedata` WHERE ID IN (?) ORDER BY ID FOR UPDATE");
    EXPECT_EQ(SqlDialect::forType("2")->selectForUpdate("ID", "tblphonedata", "WHERE ID IN (?) ORDER BY ID"),
              "SELECT ID FROM [tblphonedata] WITH (UPDLOCK, HOLDLOCK) WHERE ID IN (?) ORDER BY ID");
    EXPECT_EQ(SqlDialect::forType("3")->selectForUpdate("ID", "tblphonedata", "WHERE ID IN (?) ORDER BY ID"),
              "SELECT ID FROM tblphonedata WHERE ID IN (?) ORDER BY ID FOR UPDATE");

    // A PostgreSQL login that does not own the table analyses it through the setup's function.
    const struct {
        const char* type;
        bool owns;
        const char* analyse;
    } analyses[] = {
        {"1", false, "ANALYZE TABLE `tblcostcount`"},
        {"2", false, "UPDATE STATISTICS [tblcostcount]"},
        {"3", true, "ANALYZE tblcostcount"},
        {"3", false, "SELECT orvane_analyze('tblcostcount')"},
    };
    for (const auto& a : analyses)
        EXPECT_EQ(SqlDialect::forType(a.type)->analyseTable("tblcostcount", a.owns), a.analyse) << a.type << a.owns;
    EXPECT_EQ(SqlDialect::forType("1")->repeatableReadOnly(), "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    EXPECT_EQ(SqlDialect::forType("2")->repeatableReadOnly(), "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
}

// An ordering names a column by its place only through an item that is a
// whole number, alone or with its direction; numbers inside expressions,
// brackets or quotes do not.
TEST(SqlDialect, AnOrderingByPlaceIsAWholeNumberItem)
{
    const struct {
        const char* ordering;
        bool byPlace;
    } cases[] = {
        {"5", true},
        {" 5 DESC, 3", true},
        {"Time, 16", true},
        {"2 nulls last", true},
        {"Date, Time, Site", false},
        {"Site DESC", false},
        {"ABS(5), Time", false},
        {"CASE WHEN Internal = 1 THEN 2 ELSE 3 END", false},
        {"'5', `7`", false},
        {"5.5", false},
        {"Time + 1", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SqlDialect::ordersByPlace(QString::fromLatin1(c.ordering)), c.byPlace) << c.ordering;
}

} // namespace
