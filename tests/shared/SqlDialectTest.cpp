/*
 * Table-driven checks of the SQL text that each server's dialect produces. forType maps the stored
 * server type text to a dialect, "1" with MySQL's forms, "2" with SQL Server's and "3" with
 * PostgreSQL's, and gives null for any other text; the later tests also build dialects from the
 * Server enum directly. Each row names a type, an input and the exact text expected, so a change
 * to one server's form shows up as one failing row.
 */
#include "shared/SqlDialect.h"

#include "shared/DatabaseSettings.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* dbType;
    const char* name;
    const char* expected;
};

TEST(SqlDialect, NamesAreQuotedAsTheServerNeeds)
{
    // Type 1 encloses names in backticks and type 2 in brackets, each doubling its own closing
    // character inside, so a`b becomes `a``b`. Type 3 quotes only reserved words in any case,
    // names starting with a digit and names holding other characters; mixed-case names such as
    // SwitchIP stay bare, so the server folds them to lower case.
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
    // Type 1 uses double quotes, doubling any inner double quote and backslash and leaving a
    // single quote alone; types 2 and 3 use single quotes and double only a single quote, so a
    // backslash passes through. An empty text still gets both quotes.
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
    // Any type text other than the three known ones, the empty text included, gives no dialect.
    EXPECT_FALSE(SqlDialect::forType("4"));
    EXPECT_FALSE(SqlDialect::forType(""));
    for (const char* type : {"1", "2", "3"})
        EXPECT_EQ(SqlDialect::forType(type)->dbType(), type);

    const auto valueQuoteFor = [](const char* type) {
        DatabaseSettings settings;
        settings.setType(type);
        return settings.valueQuote();
    };
    // For the unknown type "4" DatabaseSettings falls back to the double quote, as for type 1,
    // although forType has no dialect for it.
    EXPECT_EQ(valueQuoteFor("1"), "\"");
    EXPECT_EQ(valueQuoteFor("2"), "'");
    EXPECT_EQ(valueQuoteFor("3"), "'");
    EXPECT_EQ(valueQuoteFor("4"), "\"");

    // Type 2 puts the row count after SELECT as TOP; the others add LIMIT at the end.
    EXPECT_EQ(SqlDialect::forType("2")->selectFirst(5, "* FROM tblrawdata"), "SELECT TOP 5 * FROM tblrawdata");
    EXPECT_EQ(SqlDialect::forType("1")->selectFirst(5, "* FROM tblrawdata"), "SELECT * FROM tblrawdata LIMIT 5");
    EXPECT_EQ(SqlDialect::forType("3")->selectFirst(1, "ID FROM tblsite"), "SELECT ID FROM tblsite LIMIT 1");

    // Types 1 and 3 add FOR UPDATE after the given tail. Type 2 has no such clause, so it puts a
    // table hint between the table and the tail that holds update locks to the end of the
    // transaction.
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
    // The owns flag changes only type 3's form; types 1 and 2 give the same statement either way.
    for (const auto& a : analyses)
        EXPECT_EQ(SqlDialect::forType(a.type)->analyseTable("tblcostcount", a.owns), a.analyse) << a.type << a.owns;
    // Type 2's form sets only the isolation level, with no read-only part.
    EXPECT_EQ(SqlDialect::forType("1")->repeatableReadOnly(), "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    EXPECT_EQ(SqlDialect::forType("2")->repeatableReadOnly(), "SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
}

// An ordering names a column by its place only through an item that is a
// whole number, alone or with its direction; numbers inside expressions,
// brackets or quotes do not.
TEST(SqlDialect, AnOrderingByPlaceIsAWholeNumberItem)
{
    // One such item is enough, as "Time, 16" shows. A number that is quoted, has a fraction or
    // follows a column name does not count, and neither does an empty ordering.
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

// On MariaDB a statement that answers with rows or carries values is
// prepared apart; the rest stays plain text, which takes statements the
// server cannot prepare. Every other server runs them as they stand.
TEST(SqlDialect, StatementsPreparedApartAreMariaDbsRowsAndBoundValues)
{
    // The rows give the rule on MySQL: leading spaces, lower case and an opening bracket do not
    // hide a SELECT, WITH or ANALYZE, which return rows, and SELECTED is not taken for SELECT. A
    // statement that returns no rows is prepared apart only when it binds values, as the DELETE
    // with ? does.
    const struct {
        const char* sql;
        bool values;
        bool apart;
    } cases[] = {
        {"SELECT 1", false, true},
        {"  select GET_LOCK('x', 60)", false, true},
        {"(SELECT ID FROM tblsite) UNION (SELECT 2)", false, true},
        {"WITH t AS (SELECT 1) SELECT * FROM t", false, true},
        {"ANALYZE TABLE `tblphonedata`", false, true},
        {"DELETE FROM tblsite WHERE ID = ?", true, true},
        {"COMMIT", false, false},
        {"SET SESSION group_concat_max_len = 4294967295", false, false},
        {"DELETE FROM tblgroupmap", false, false},
        {"INSERT INTO tblarchive SELECT * FROM tblphonedata", false, false},
        {"KILL CONNECTION 12", false, false},
        {"SELECTED", false, false},
    };
    // Built from the enum, not from a type text, so these cases do not depend on forType.
    const SqlDialect mySql(SqlDialect::Server::MySql);
    for (const auto& c : cases) {
        EXPECT_EQ(mySql.preparesApart(QString::fromLatin1(c.sql), c.values), c.apart) << c.sql;
        for (const SqlDialect::Server other : {SqlDialect::Server::PostgreSql, SqlDialect::Server::SqlServer})
            EXPECT_FALSE(SqlDialect(other).preparesApart(QString::fromLatin1(c.sql), c.values)) << c.sql;
    }
}

} // namespace

namespace {

struct FormCase {
    const char* dbType;
    // Each dialect call is wrapped as an optional so calls that always give text and calls that
    // may give none share one table; nullopt means that server needs no statement.
    std::function<std::optional<QString>(const SqlDialect&)> form;
    std::optional<QString> expected;
};

// The statement forms each server writes its own way.
TEST(SqlDialect, StatementFormsOfEachServer)
{
    // Each server's byte-wise collation, so comparing on the column respects case exactly.
    const auto binary = [](const SqlDialect& d) { return std::optional(d.binaryText("Extension")); };
    // The column holds day/month/year text. Types 1 and 3 split it on slashes into year, month and
    // day, padding the year to four digits and the others to two, so a day of "7" sorts as "07";
    // type 2 converts it with style 103, which TRY_CONVERT gives as NULL where the text does not
    // convert.
    const auto dayMonthYear = [](const SqlDialect& d) { return std::optional(d.dayMonthYearOrder("Date")); };
    // Only type 2 must turn IDENTITY_INSERT on before rows with given keys and off after them.
    // Type 3 instead moves the key's sequence past the largest key: with MAX 41 the next key drawn
    // is 42, and COALESCE makes an empty table start at 1. The column reaches
    // pg_get_serial_sequence in lower case, as the server folded the bare name.
    const auto allowKeys = [](const SqlDialect& d) { return d.allowKeyValues("tblusers"); };
    const auto keysAfter = [](const SqlDialect& d) { return d.keysAfterGivenValues("tblusers", "UserID"); };
    // Each server changes a column's type with its own clause: MODIFY, ALTER COLUMN, or ALTER
    // COLUMN ... TYPE.
    const auto alter = [](const SqlDialect& d) {
        return std::optional(d.alterColumnType("tblextensions", "ExtensionNo", "varchar(6)"));
    };
    const FormCase cases[] = {
        {"1", binary, "Extension COLLATE utf8mb4_bin"},
        {"2", binary, "Extension COLLATE Latin1_General_BIN"},
        {"3", binary, "Extension COLLATE \"C\""},
        {"1", dayMonthYear,
         "LPAD(SUBSTRING_INDEX(Date, '/', -1), 4, '0'), "
         "LPAD(SUBSTRING_INDEX(SUBSTRING_INDEX(Date, '/', 2), '/', -1), 2, '0'), "
         "LPAD(SUBSTRING_INDEX(Date, '/', 1), 2, '0')"},
        {"2", dayMonthYear, "TRY_CONVERT(date, Date, 103)"},
        {"3", dayMonthYear,
         "LPAD(SPLIT_PART(Date, '/', 3), 4, '0'), LPAD(SPLIT_PART(Date, '/', 2), 2, '0'), "
         "LPAD(SPLIT_PART(Date, '/', 1), 2, '0')"},
        {"1", allowKeys, std::nullopt},
        {"2", allowKeys, "SET IDENTITY_INSERT [tblusers] ON"},
        {"3", allowKeys, std::nullopt},
        {"1", keysAfter, std::nullopt},
        {"2", keysAfter, "SET IDENTITY_INSERT [tblusers] OFF"},
        {"3", keysAfter,
         "SELECT setval(pg_get_serial_sequence('tblusers', 'userid'), COALESCE(MAX(UserID), 0) + 1, false) "
         "FROM tblusers"},
        {"1", alter, "ALTER TABLE `tblextensions` MODIFY `ExtensionNo` varchar(6)"},
        {"2", alter, "ALTER TABLE [tblextensions] ALTER COLUMN [ExtensionNo] varchar(6)"},
        {"3", alter, "ALTER TABLE tblextensions ALTER COLUMN ExtensionNo TYPE varchar(6)"},
    };
    for (const FormCase& c : cases)
        EXPECT_EQ(c.form(*SqlDialect::forType(c.dbType)), c.expected) << c.dbType << " " << c.expected.value_or("nothing").toStdString();
}

// SQL Server takes at most 2100 bound values and 1000 rows a statement.
TEST(SqlDialect, RowsOfPlaceholdersStayWithinTheServersLimits)
{
    const struct {
        const char* dbType;
        int valuesPerRow;
        int rows;
    } cases[] = {
        {"1", 15, 250},
        {"3", 15, 250},
        {"2", 15, 133},
        {"2", 1, 1000},
        {"2", 3000, 1},
    };
    // On type 2, 15 values a row gives 133 rows, 1995 values, within the 2100 limit; one value a
    // row stops at the 1000-row limit; 3000 values a row still gives one row, never zero. Types 1
    // and 3 give 250 rows for 15 values.
    for (const auto& c : cases)
        EXPECT_EQ(SqlDialect::forType(c.dbType)->rowsPerValuesInsert(c.valuesPerRow), c.rows)
            << c.dbType << " " << c.valuesPerRow;
}

// A run lock's three statements: the name is quoted as a text on MySQL and
// SQL Server, and numbered on PostgreSQL, the same number for the same name.
TEST(SqlDialect, NamedLocksOfEachServer)
{
    const SqlDialect mySql(SqlDialect::Server::MySql);
    // The timeout of 0 makes GET_LOCK answer at once whether it got the lock, instead of waiting.
    EXPECT_EQ(mySql.takeNamedLock("Orvane Processor"), "SELECT GET_LOCK('Orvane Processor', 0)");
    // The name goes in as a single-quoted literal with any single quote doubled, and on this
    // server a backslash doubled as well, as the IS_USED_LOCK row shows.
    EXPECT_EQ(mySql.releaseNamedLock("it's"), "SELECT RELEASE_LOCK('it''s')");
    EXPECT_EQ(mySql.namedLockHeld("a\\b"), "SELECT CASE WHEN IS_USED_LOCK('a\\\\b') IS NULL THEN 0 ELSE 1 END");

    const SqlDialect sqlServer(SqlDialect::Server::SqlServer);
    // The name goes in as a Unicode literal, and the lock belongs to the session, so it outlasts
    // transactions until it is released or the connection ends.
    EXPECT_TRUE(sqlServer.takeNamedLock("x").contains("sp_getapplock @Resource = N'x'"));
    EXPECT_EQ(sqlServer.releaseNamedLock("x"), "EXEC sp_releaseapplock @Resource = N'x', @LockOwner = 'Session'");
    EXPECT_TRUE(sqlServer.namedLockHeld("x").contains("APPLOCK_TEST('public', N'x', 'Exclusive', 'Session')"));

    const SqlDialect postgreSql(SqlDialect::Server::PostgreSql);
    const QString take = postgreSql.takeNamedLock("Orvane Processor");
    // PostgreSQL's advisory locks take numbers, not names, so the name is turned into a fixed key:
    // the same name always gives the same statement, and different names give different ones.
    EXPECT_TRUE(take.startsWith("SELECT CASE WHEN pg_try_advisory_lock(")) << take.toStdString();
    EXPECT_EQ(take, postgreSql.takeNamedLock("Orvane Processor"));
    EXPECT_NE(take, postgreSql.takeNamedLock("Orvane Importer"));
    // The key text is whatever lies between the first bracket and the next closing bracket;
    // release must pass that same text to free the lock.
    const QString number = take.section('(', 1).section(')', 0, 0);
    EXPECT_EQ(postgreSql.releaseNamedLock("Orvane Processor"), "SELECT pg_advisory_unlock(" + number + ")");
}

} // namespace
