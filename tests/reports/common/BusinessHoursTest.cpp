/*
 * Checks that the 08:30 and 17:30 defaults apply whenever TimeOpen or TimeClosed is unset or
 * empty, and that isTimeOfDay takes only the strict HH:MM form.
 */
#include "reports/common/BusinessHours.h"
#include "support/TempRegistry.h"

#include <gtest/gtest.h>

using namespace Reports;

// The business hours the report runs use, and the form the options window
// takes them in.
namespace {

TEST(BusinessHoursTest, ANeverSetValueIsTheOptionsWindowsDefault)
{
    TempRegistry registry;
    EXPECT_EQ(BusinessHours::open(), "08:30");
    EXPECT_EQ(BusinessHours::closed(), "17:30");
    registry.setProductValue("TimeOpen", "07:00");
    // An empty value counts as never set, so closed falls back to 17:30 while open takes 07:00.
    registry.setProductValue("TimeClosed", "");
    EXPECT_EQ(BusinessHours::open(), "07:00");
    EXPECT_EQ(BusinessHours::closed(), "17:30");
}

TEST(BusinessHoursTest, ATimeOfDayIsTwoDigitsColonTwoDigits)
{
    const struct {
        const char* text;
        bool taken;
    } cases[] = {{"08:30", true}, {"00:00", true}, {"23:59", true}, {"8:30", false}, {"8:3x", false}, {"24:00", false}, {"12:60", false}, {"0830", false}, {"08:30:00", false}, {" 08:30", false}, {"", false}, {"08.30", false}, {"0١:30", false}};
    for (const auto& c : cases)
        EXPECT_EQ(BusinessHours::isTimeOfDay(QString::fromUtf8(c.text)), c.taken) << c.text;
}

} // namespace
