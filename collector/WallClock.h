#pragma once

#include <QDateTime>

namespace Collector::WallClock {

// The servers keep a capture time as the local wall clock showed it. The
// time zone is read once (readZone(), once for the records of a store), and
// each moment is then shown by the zone's rule for that moment (summer time
// or not) without another look at the zone: Qt's local time reads the zone
// again at every conversion.
void readZone();

// The wall clock at a moment, in whole seconds: its date and time as a
// QDateTime in UTC, fields that stand for no zone of their own.
QDateTime at(const QDateTime& moment);

} // namespace Collector::WallClock
