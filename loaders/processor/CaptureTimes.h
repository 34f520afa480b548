#pragma once

#include <QDateTime>
#include <QStringView>
#include <QTimeZone>

namespace Processor {

// The capture times of raw rows: the wall-clock time the database stored,
// as a time of the system's zone. The zone's offset is worked out once for
// each stretch between two of its transitions, not for every row, so a run
// over many rows of the same months costs one look-up; a time the zone
// skips or repeats at a change of offset is worked out by itself.
class CaptureTimes {
public:
    // "yyyy-MM-dd hh:mm:ss", with any fraction of a second after it, as the
    // servers give a timestamp; invalid for any other text.
    QDateTime fromText(QStringView text);
    // The same instant as QDateTime(date, time) in local time.
    QDateTime local(const QDate& date, const QTime& time);

private:
    // Wall-clock milliseconds [m_from, m_to) that m_offset holds for.
    qint64 m_from = 0;
    qint64 m_to = 0;
    int m_offset = 0;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
};

} // namespace Processor
