/*
 * Holds one process-wide replaceable time source in a function-local static. An empty source means
 * the system clock; set, setFixed and reset replace it.
 */
#include "platform/Clock.h"

namespace {
std::function<QDateTime()>& source()
{
    static std::function<QDateTime()> s;
    return s;
}
} // namespace

QDateTime Clock::now()
{
    return source() ? source()() : QDateTime::currentDateTime();
}

QDateTime Clock::nowUtc()
{
    // A replaced source's value is converted to UTC, so a fixed local moment gives its UTC
    // equivalent.
    return source() ? source()().toUTC() : QDateTime::currentDateTimeUtc();
}

void Clock::set(std::function<QDateTime()> s)
{
    source() = std::move(s);
}

void Clock::setFixed(const QDateTime& moment)
{
    source() = [moment] { return moment; };
}

void Clock::reset()
{
    source() = nullptr;
}
