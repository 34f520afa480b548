/*
 * Checks LookupService::load on each test server, one run per server type, by filling the six
 * lookup tables inside a rolled-back transaction and asking the loaded service questions. The
 * expected answers follow the service's own matching, such as ignoring case and trailing blanks
 * and taking % literally, whatever the server's own text comparison. insert takes its key and
 * value column names from sourceOf, so the rows land in the columns the service reads.
 */
#include "reports/costing/LookupService.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/RolledBackTransaction.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace Reports;

// The lookups loaded from the real tables: the same answers on every
// server, whatever its own comparison of texts. The rows are written inside
// a transaction that is rolled back.
namespace {

class LookupServiceDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        // Stops the test when this server type is not available, then opens the shared connection
        // with settings kept in a temporary registry.
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
    }
    void TearDown() override { CloseDatabase(); }

    static void insert(const QString& table, const QString& key, const QString& value)
    {
        // The table name picks the LookupTable whose source gives the column names; a name not
        // listed falls through to CostCount.
        const LookupService::Source source = LookupService::sourceOf(
            table == "tblcosts"               ? LookupTable::Costs
                : table == "tblextensions"    ? LookupTable::Extensions
                : table == "tbladdressbook"   ? LookupTable::AddressBook
                : table == "tblareaproviders" ? LookupTable::AreaProviders
                : table == "tblintcodes"      ? LookupTable::IntCodes
                                              : LookupTable::CostCount);
        Recordset sql(DbConnection);
        // Keys and values go as bound parameters, so %, blanks and mixed case reach the table
        // verbatim.
        ASSERT_TRUE(sql.execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                                    .arg(table, source.keyColumn, source.valueColumn),
                                {key, value}))
            << sql.lastError().toStdString();
    }

    TempRegistry m_registry;
};

TEST_P(LookupServiceDb, LoadsTheNamedTablesOnce)
{
    const QStringList tables = {"tblcosts", "tblextensions", "tbladdressbook", "tblareaproviders", "tblintcodes",
                                "tblcostcount"};
    // Every table touched is named, so the rollback undoes both the deletes and the inserts.
    RolledBackTransaction scope(DbConnection, tables);
    ASSERT_TRUE(scope.started()) << scope.error().toStdString();
    Recordset sql(DbConnection);
    // Emptying each table first makes the answers depend only on the rows written below.
    for (const QString& table : tables)
        ASSERT_TRUE(sql.execute("DELETE FROM " + table)) << sql.lastError().toStdString();

    insert("tblcosts", "0800", "2.00");
    insert("tblcosts", "08%", "7.00");
    insert("tblcosts", "Default", "1.50");
    // This key and the next differ only by trailing blanks; the row inserted first is expected to
    // answer.
    insert("tblextensions", "2001  ", "Reception");
    insert("tblextensions", "2001", "Second row");
    insert("tbladdressbook", "Abc123", "Mixed case");
    insert("tblareaproviders", "0113", "Leeds");
    insert("tblareaproviders", "011", "Short");
    insert("tblintcodes", "44", "GBR");
    insert("tblcostcount", "17", "1.20");
    // A repeated key 17: storedCost is expected to return the first row's value.
    insert("tblcostcount", "17", "9.99");

    QString error;
    const auto lookups = LookupService::load(
        DbConnection,
        {LookupTable::Costs, LookupTable::Extensions, LookupTable::AddressBook, LookupTable::AreaProviders,
         LookupTable::IntCodes, LookupTable::CostCount},
        &error);
    // load gives an empty result and fills error when it cannot read the tables; here it must
    // succeed.
    ASSERT_TRUE(lookups) << error.toStdString();

    // Tables change afterwards: the answers do not.
    ASSERT_TRUE(sql.execute("DELETE FROM tblcosts"));

    // Ten per-second units: 08001 takes the 0800 rate 2.00, 20 pence; 0812 matches no code and
    // takes Default 1.50, 15 pence; 08%1 begins with the literal code 08% at 7.00, 70 pence.
    EXPECT_EQ(lookups->ComputeCallCost(u"00:00:10", u"08001", BillingUnit::PerSecond), 20);
    EXPECT_EQ(lookups->ComputeCallCost(u"00:00:10", u"0812", BillingUnit::PerSecond), 15); // "%" is no wildcard
    EXPECT_EQ(lookups->ComputeCallCost(u"00:00:10", u"08%1", BillingUnit::PerSecond), 70);
    EXPECT_EQ(lookups->extensionName(u"2001"), QString("Reception"));
    // A trailing blank on the asked key is ignored, as on the stored key.
    EXPECT_EQ(lookups->extensionName(u"2001 "), QString("Reception"));
    EXPECT_EQ(lookups->addressBookName(u"ABC123"), QString("Mixed case"));
    // abc12 is only a prefix of Abc123, so the exact lookup finds nothing.
    EXPECT_EQ(lookups->addressBookName(u"abc12"), std::nullopt);
    EXPECT_EQ(lookups->SiteAreaName(LookupTable::AreaProviders, u"0113"), QString("Leeds"));
    // 01132 picks 0113 over 011 as the longer prefix, while 01142 only shares 011.
    EXPECT_EQ(lookups->longestPrefix(LookupTable::AreaProviders, u"01132"), (LookupRow{"0113", "Leeds"}));
    EXPECT_EQ(lookups->longestPrefix(LookupTable::AreaProviders, u"01142"), (LookupRow{"011", "Short"}));
    EXPECT_EQ(lookups->longestPrefix(LookupTable::IntCodes, u"4420"), (LookupRow{"44", "GBR"}));
    EXPECT_EQ(lookups->storedCost(u"17"), QString("1.20")); // the row written first
}

TEST_P(LookupServiceDb, ATableThatCannotBeReadIsNamed)
{
    // With the connection closed, load fails and the error text must not be empty.
    Database::closeConnection(DbConnection);
    QString error;
    EXPECT_FALSE(LookupService::load(DbConnection, {LookupTable::Costs}, &error));
    EXPECT_FALSE(error.isEmpty());
}

// One run of the suite for each entry of TestDatabase::ServerTypes.
INSTANTIATE_TEST_SUITE_P(Servers, LookupServiceDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
