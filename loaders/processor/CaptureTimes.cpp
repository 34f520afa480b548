/*
 * Turns capture times written as "yyyy-mm-dd hh:mm:ss" (with an optional fraction of up to three
 * digits) into local times carrying a fixed UTC offset. fromText() reads the digits by hand and
 * hands the date and time to local(). local() keeps the last offset the zone gave, together with
 * the stretch [m_from, m_to) of wall-clock times it alone covers. Times inside that stretch need
 * no zone lookup.
 */
#include "loaders/processor/CaptureTimes.h"

#include <algorithm>
#include <limits>

namespace Processor {

namespace {

constexpr qint64 MsPerDay = 86400000;
constexpr qint64 UnixEpochJulianDay = 2440588;

// Milliseconds of a wall-clock time counted as if it were UTC.
qint64 wallMs(const QDate& date, const QTime& time)
{
    // For example, 1970-01-02 00:00:01 gives 1 × 86400000 + 1000 = 86401000.
    return (date.toJulianDay() - UnixEpochJulianDay) * MsPerDay + time.msecsSinceStartOfDay();
}

int number(QStringView text, qsizetype from, qsizetype length, bool* ok)
{
    int value = 0;
    for (qsizetype i = from; i < from + length; ++i) {
        const char16_t c = text.at(i).unicode();
        // One bad character clears *ok, which the caller shares across all its calls, so any
        // single failure rejects the whole text.
        if (c < u'0' || c > u'9') {
            *ok = false;
            return 0;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

QDateTime CaptureTimes::fromText(QStringView text)
{
    if (text.size() < 19 || text.at(4) != u'-' || text.at(7) != u'-' || (text.at(10) != u' ' && text.at(10) != u'T')
        || text.at(13) != u':' || text.at(16) != u':')
        return {};
    bool ok = true;
    const QDate date(number(text, 0, 4, &ok), number(text, 5, 2, &ok), number(text, 8, 2, &ok));
    int ms = 0;
    // A short fraction is scaled to milliseconds: ".5" reads 5 and becomes 500; digits past the
    // third are ignored.
    if (text.size() > 20 && text.at(19) == u'.') {
        const QStringView fraction = text.mid(20, 3);
        ms = number(fraction, 0, fraction.size(), &ok);
        for (qsizetype i = fraction.size(); i < 3; ++i)
            ms *= 10;
    }
    const QTime time(number(text, 11, 2, &ok), number(text, 14, 2, &ok), number(text, 17, 2, &ok), ms);
    if (!ok || !date.isValid() || !time.isValid())
        return {};
    return local(date, time);
}

QDateTime CaptureTimes::local(const QDate& date, const QTime& time)
{
    const qint64 wall = wallMs(date, time);
    if (wall >= m_from && wall < m_to)
        return QDateTime(date, time, Qt::OffsetFromUTC, m_offset);

    const QDateTime exact(date, time, Qt::LocalTime);
    // A skipped time comes back moved by Qt; it is returned as it is, and the cached stretch is
    // left unchanged.
    if (!exact.isValid() || exact.date() != date || exact.time() != time)
        return exact; // a time the zone skips
    m_offset = exact.offsetFromUtc();
    const qint64 utc = exact.toMSecsSinceEpoch();
    // The stretch of wall-clock time this offset covers, without the times
    // a change of offset skips or repeats on either side of it.
    m_from = std::numeric_limits<qint64>::min();
    m_to = std::numeric_limits<qint64>::max();
    const QTimeZone::OffsetData previous =
        m_zone.previousTransition(QDateTime::fromMSecsSinceEpoch(utc + 1, Qt::UTC));
    if (previous.atUtc.isValid()) {
        const int before = m_zone.offsetFromUtc(previous.atUtc.addMSecs(-1));
        // When the offset fell before this time (before > m_offset), the wall times from t +
        // m_offset to t + before occur twice, so the stretch begins after them at t + before.
        m_from = previous.atUtc.toMSecsSinceEpoch() + qint64(std::max(m_offset, before)) * 1000;
    }
    const QTimeZone::OffsetData next = m_zone.nextTransition(QDateTime::fromMSecsSinceEpoch(utc, Qt::UTC));
    if (next.atUtc.isValid())
        m_to = next.atUtc.toMSecsSinceEpoch() + qint64(std::min(m_offset, next.offsetFromUtc)) * 1000;
    if (wall < m_from || wall >= m_to) {
        // A repeated time: the stretch is not this offset's alone.
        m_from = m_to = 0;
        return exact;
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, m_offset);
}

} // namespace Processor
