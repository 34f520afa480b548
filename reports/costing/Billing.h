#pragma once

#include <QString>

namespace Reports {

// How a call's duration turns into billing units.
enum class BillingUnit {
    PerMinute, // every started minute is one unit
    PerSecond, // every second is one unit
};

// The readers of the setting Billing. The call costings window writes "S"
// (per second) or "M" (per minute); each reader takes any other value by a
// rule of its own:
enum class BillingRule {
    PresetReport,    // empty, "M" or "m" per minute; anything else per second
    ScheduledReport, // empty or "M" (exactly) per minute; anything else per second
    ComputeCosts,    // as ScheduledReport
    CostingsWindow,  // "S" (exactly) per second; anything else per minute
};

// The unit that a reader takes the value of Billing for.
BillingUnit billingUnit(BillingRule rule, const QString& billing);

// The value of Billing that the call costings window writes for a unit.
QString billingValue(BillingUnit unit);

} // namespace Reports
