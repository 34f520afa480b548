#pragma once

#include <QtGlobal>

namespace Monitor {

// How often the sidebar refreshes its figures: its six-second timer
// refreshes at every tick, or once RecCount has counted 5 or 10 ticks since
// the last refresh.
enum class RefreshPace {
    OneMinute,
    FiveMinutes,
    TenMinutes
};

// Ticks since the last refresh; kept while the program runs, across the
// sidebar's openings.
extern qint32 RecCount;

// One tick of the six-second timer: true when the figures are to be refreshed.
bool cadenceTick(RefreshPace pace);

} // namespace Monitor
