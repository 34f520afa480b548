/*
 * Maps the stored Billing text to a billing unit by each reader's own rule, and a unit back to the
 * text the costings window writes. The rules differ in letter case and in which unit takes unknown
 * text.
 */
#include "reports/costing/Billing.h"

namespace Reports {

namespace {
const QString PerMinuteValue = QStringLiteral("M");
const QString PerSecondValue = QStringLiteral("S");
} // namespace

BillingUnit billingUnit(BillingRule rule, const QString& billing)
{
    switch (rule) {
    case BillingRule::PresetReport:
        // Here "m" is per minute, while ScheduledReport takes it as per second. "x" is per second
        // here but per minute for CostingsWindow.
        return billing.isEmpty() || billing.compare(PerMinuteValue, Qt::CaseInsensitive) == 0 ? BillingUnit::PerMinute
                                                                                              : BillingUnit::PerSecond;
    case BillingRule::ScheduledReport:
    case BillingRule::ComputeCosts:
        return billing.isEmpty() || billing == PerMinuteValue ? BillingUnit::PerMinute : BillingUnit::PerSecond;
    case BillingRule::CostingsWindow:
        return billing == PerSecondValue ? BillingUnit::PerSecond : BillingUnit::PerMinute;
    }
    // Reached only for a value outside the enum's listed ones.
    return BillingUnit::PerMinute;
}

QString billingValue(BillingUnit unit)
{
    return unit == BillingUnit::PerSecond ? PerSecondValue : PerMinuteValue;
}

} // namespace Reports
