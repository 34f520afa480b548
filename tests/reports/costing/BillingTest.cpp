#include "reports/costing/Billing.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Reports;

namespace {

constexpr BillingUnit Min = BillingUnit::PerMinute;
constexpr BillingUnit Sec = BillingUnit::PerSecond;

// Each reader of the setting Billing by its named rule: the preset report
// takes "m" as "M", the scheduled report and Compute Costs compare exactly,
// the call costings window shows per second for "S" alone.
TEST(Billing, EachReaderTakesTheValueByItsOwnRule)
{
    const QStringList values = {"", "M", "m", "S", "s", "M ", "x"};
    const struct {
        BillingRule rule;
        QList<BillingUnit> units; // one a value above, in order
    } cases[] = {
        {BillingRule::PresetReport, {Min, Min, Min, Sec, Sec, Sec, Sec}},
        {BillingRule::ScheduledReport, {Min, Min, Sec, Sec, Sec, Sec, Sec}},
        {BillingRule::ComputeCosts, {Min, Min, Sec, Sec, Sec, Sec, Sec}},
        {BillingRule::CostingsWindow, {Min, Min, Min, Sec, Min, Min, Min}},
    };
    for (const auto& c : cases) {
        for (qsizetype i = 0; i < values.size(); ++i)
            EXPECT_EQ(billingUnit(c.rule, values[i]), c.units[i])
                << int(c.rule) << " \"" << values[i].toStdString() << '"';
    }
}

// What the call costings window writes every reader takes as written.
TEST(Billing, TheWrittenValueReadsBackTheSameForEveryReader)
{
    EXPECT_EQ(billingValue(Min), "M");
    EXPECT_EQ(billingValue(Sec), "S");
    for (const BillingRule rule : {BillingRule::PresetReport, BillingRule::ScheduledReport, BillingRule::ComputeCosts,
                                   BillingRule::CostingsWindow}) {
        for (const BillingUnit unit : {Min, Sec})
            EXPECT_EQ(billingUnit(rule, billingValue(unit)), unit) << int(rule);
    }
}

} // namespace
