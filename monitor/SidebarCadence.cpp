/*
 * Counts the sidebar's six-second ticks in RecCount and says when the chosen pace is due.
 */
#include "monitor/SidebarCadence.h"

namespace Monitor {

qint32 RecCount = 0;

bool cadenceTick(RefreshPace pace)
{
    // FiveMinutes gives true on every sixth tick (RecCount 0 to 5), TenMinutes on every eleventh,
    // and OneMinute on every tick.
    const qint32 ticks = pace == RefreshPace::OneMinute ? 0 : pace == RefreshPace::FiveMinutes ? 5
                                                                                               : 10;
    if (RecCount >= ticks) {
        RecCount = 0;
        return true;
    }
    ++RecCount;
    return false;
}

} // namespace Monitor
