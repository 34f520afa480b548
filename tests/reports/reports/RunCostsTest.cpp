#include "reports/reports/RunCosts.h"

#include <gtest/gtest.h>

using namespace Reports;

// The cost setting of a run: read at the start and once per page of rows,
// never per cell; the stored costs loaded only when the setting uses them.
namespace {

struct Sources {
    QString setting = QStringLiteral("0");
    int reads = 0;
    int loads = 0;
    bool loadFails = false;

    RunCosts costs()
    {
        return RunCosts(
            [this] {
                ++reads;
                return setting;
            },
            [this](QString* error) -> std::shared_ptr<const LookupService> {
                ++loads;
                if (loadFails) {
                    *error = QStringLiteral("The table tblcostcount could not be read.");
                    return nullptr;
                }
                LookupRows rows;
                rows[LookupTable::CostCount] = {{"10", "1.23"}, {"10", "9.99"}};
                return LookupService::fromRows(rows);
            });
    }
};

TEST(RunCosts, TheSettingIsReadOncePerPageAndAChangeTakesEffectFromTheNextPage)
{
    Sources sources;
    RunCosts costs = sources.costs();
    QString error;
    ASSERT_TRUE(costs.start(&error));
    EXPECT_EQ(sources.reads, 1);
    EXPECT_FALSE(costs.usesStoredCosts());
    EXPECT_EQ(sources.loads, 0); // computed costs: the stored ones are never read

    sources.setting = "1";
    for (qint64 row = 1; row < RunCosts::PageRows; ++row)
        ASSERT_TRUE(costs.rowRead(&error));
    EXPECT_EQ(sources.reads, 1);
    EXPECT_EQ(costs.setting(), "0"); // the page keeps the value it started with

    ASSERT_TRUE(costs.rowRead(&error)); // the next page
    EXPECT_EQ(sources.reads, 2);
    EXPECT_TRUE(costs.usesStoredCosts());
    EXPECT_EQ(sources.loads, 1);
    EXPECT_EQ(costs.storedCost(u"10"), "1.23"); // the first stored cost of a call
    EXPECT_EQ(costs.storedCost(u"11"), std::nullopt);

    // Back and forth: the stored costs stay loaded, read once.
    sources.setting = "0";
    for (qint64 row = 0; row < 2 * RunCosts::PageRows; ++row)
        ASSERT_TRUE(costs.rowRead(&error));
    sources.setting = "";
    for (qint64 row = 0; row < RunCosts::PageRows; ++row)
        ASSERT_TRUE(costs.rowRead(&error));
    EXPECT_TRUE(costs.usesStoredCosts());
    EXPECT_EQ(sources.reads, 5);
    EXPECT_EQ(sources.loads, 1);
}

TEST(RunCosts, StoredCostsThatCannotBeReadFailTheRun)
{
    for (const bool atStart : {true, false}) {
        Sources sources;
        sources.setting = atStart ? "1" : "2";
        sources.loadFails = true;
        RunCosts costs = sources.costs();
        QString error;
        bool ok = costs.start(&error);
        if (!atStart) {
            ASSERT_TRUE(ok);
            sources.setting = "";
            for (qint64 row = 0; ok && row < RunCosts::PageRows; ++row)
                ok = costs.rowRead(&error);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, "The table tblcostcount could not be read.");
    }
}

} // namespace
