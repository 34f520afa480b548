#pragma once

#include <QDateTime>
#include <functional>

// The one source of the current time. Tests replace it to stand at any
// moment ("31 December, 23:59") without waiting for it.
class Clock {
public:
    static QDateTime now();
    // The same moment in UTC, taken without a look at the time zone: for
    // times kept as moments and shown in local time later, if at all.
    static QDateTime nowUtc();
    static void set(std::function<QDateTime()> source);
    static void setFixed(const QDateTime& moment);
    static void reset();
};
