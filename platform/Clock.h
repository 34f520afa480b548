#pragma once

#include <QDateTime>
#include <functional>

// The one source of the current time. Tests replace it to stand at any
// moment ("31 December, 23:59") without waiting for it.
class Clock {
public:
    static QDateTime now();
    static void set(std::function<QDateTime()> source);
    static void setFixed(const QDateTime& moment);
    static void reset();
};
