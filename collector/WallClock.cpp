#include "collector/WallClock.h"

#include <ctime>

namespace Collector::WallClock {

void readZone()
{
    ::tzset();
}

// localtime_r, unlike Qt's local time, does not read the zone again: it
// converts by the rules the last tzset() read, as Qt would with them.
QDateTime at(const QDateTime& moment)
{
    const std::time_t seconds = std::time_t(moment.toSecsSinceEpoch());
    std::tm local{};
    if (!::localtime_r(&seconds, &local)) {
        // Beyond the C library's years: Qt's own conversion.
        const QDateTime wall = QDateTime::fromSecsSinceEpoch(seconds);
        return QDateTime(wall.date(), wall.time(), Qt::UTC);
    }
    return QDateTime(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                     QTime(local.tm_hour, local.tm_min, local.tm_sec), Qt::UTC);
}

} // namespace Collector::WallClock
