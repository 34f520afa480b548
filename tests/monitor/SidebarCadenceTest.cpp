#include "monitor/SidebarCadence.h"

#include <gtest/gtest.h>

#include <string>

using namespace Monitor;

namespace {

// The ticks of the six-second timer at which the figures are refreshed
// ("R") or not ("."), starting from RecCount.
std::string ticks(RefreshPace pace, int count, qint32 start = 0)
{
    RecCount = start;
    std::string out;
    for (int i = 0; i < count; ++i)
        out += cadenceTick(pace) ? 'R' : '.';
    return out;
}

TEST(SidebarCadence, RefreshesPerOption)
{
    EXPECT_EQ(ticks(RefreshPace::OneMinute, 4), "RRRR");
    EXPECT_EQ(ticks(RefreshPace::OneMinute, 2, 7), "RR");
    EXPECT_EQ(ticks(RefreshPace::FiveMinutes, 13), ".....R.....R.");          // every 36 seconds
    EXPECT_EQ(ticks(RefreshPace::TenMinutes, 23), "..........R..........R."); // every 66 seconds
}

TEST(SidebarCadence, SwitchingKeepsTheCount)
{
    // Seven ticks on "10 Minutes", then "5 Minutes": a refresh at the next
    // tick, then every sixth.
    std::string out = ticks(RefreshPace::TenMinutes, 7);
    EXPECT_EQ(RecCount, 7);
    for (int i = 0; i < 7; ++i)
        out += cadenceTick(RefreshPace::FiveMinutes) ? 'R' : '.';
    EXPECT_EQ(out, ".......R.....R");
    RecCount = 0;
}

} // namespace
