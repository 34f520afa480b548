#include "loaders/processor/CaptureTimes.h"

#include "support/ScopedEnv.h"

#include <QList>
#include <gtest/gtest.h>

#include <ctime>

using namespace Processor;

// Capture times worked out once per stretch of a zone's offset give the
// instant and the wall-clock date and time that local time gives for each
// row, across the changes of offset, in any order of rows.
namespace {

struct Stretch {
    const char* zone;
    QDateTime from; // wall-clock start, walked in quarter hours
};

class CaptureTimesZones : public ::testing::TestWithParam<Stretch> { };

TEST_P(CaptureTimesZones, EveryRowMatchesLocalTime)
{
    ScopedEnv tz("TZ", GetParam().zone);
    tzset();
    QList<QDateTime> walls;
    for (int quarter = 0; quarter < 4 * 30; ++quarter)
        walls.append(GetParam().from.addSecs(quarter * 15 * 60));
    // Rows in order, then back and forth across the change.
    QList<QDateTime> order = walls;
    for (qsizetype i = 0; i < walls.size(); ++i)
        order.append(walls.at(i % 2 == 0 ? i : walls.size() - 1 - i));

    CaptureTimes times;
    for (const QDateTime& wall : std::as_const(order)) {
        const QDateTime expected(wall.date(), wall.time(), Qt::LocalTime);
        const QDateTime got = times.local(wall.date(), wall.time());
        const std::string at = wall.toString(Qt::ISODate).toStdString();
        ASSERT_EQ(got.isValid(), expected.isValid()) << at;
        EXPECT_EQ(got.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch()) << at;
        EXPECT_EQ(got.date(), expected.date()) << at;
        EXPECT_EQ(got.time(), expected.time()) << at;
    }
}

// Each stretch spans a change of offset: summer time starting and ending
// in London, at midnight in Santiago, by half an hour on Lord Howe Island;
// UTC has none.
INSTANTIATE_TEST_SUITE_P(
    Zones, CaptureTimesZones,
    ::testing::Values(Stretch{"Europe/London", QDateTime(QDate(2025, 3, 29), QTime(22, 0), Qt::UTC)},
                      Stretch{"Europe/London", QDateTime(QDate(2025, 10, 25), QTime(22, 0), Qt::UTC)},
                      Stretch{"America/Santiago", QDateTime(QDate(2025, 9, 6), QTime(20, 0), Qt::UTC)},
                      Stretch{"America/Santiago", QDateTime(QDate(2025, 4, 5), QTime(20, 0), Qt::UTC)},
                      Stretch{"Australia/Lord_Howe", QDateTime(QDate(2025, 4, 5), QTime(23, 0), Qt::UTC)},
                      Stretch{"UTC", QDateTime(QDate(2025, 3, 29), QTime(22, 0), Qt::UTC)}));

TEST(CaptureTimes, TextsAsTheServersGiveThem)
{
    ScopedEnv tz("TZ", "Europe/London");
    tzset();
    CaptureTimes times;
    const struct {
        const char* text;
        QDateTime wall; // invalid: not a time
    } cases[] = {
        {"2025-07-24 10:00:00", QDateTime(QDate(2025, 7, 24), QTime(10, 0))},
        {"2025-07-24 10:00:00.123456", QDateTime(QDate(2025, 7, 24), QTime(10, 0, 0, 123))},
        {"2025-01-02 23:59:59.5", QDateTime(QDate(2025, 1, 2), QTime(23, 59, 59, 500))},
        {"2025-07-24T10:00:00", QDateTime(QDate(2025, 7, 24), QTime(10, 0))},
        {"2025-02-30 10:00:00", QDateTime()},
        {"2025-07-24 1:00:00", QDateTime()},
        {"", QDateTime()},
    };
    for (const auto& c : cases) {
        const QDateTime got = times.fromText(QString::fromLatin1(c.text));
        EXPECT_EQ(got.isValid(), c.wall.isValid()) << c.text;
        if (c.wall.isValid()) {
            EXPECT_EQ(got.date(), c.wall.date()) << c.text;
            EXPECT_EQ(got.time(), c.wall.time()) << c.text;
            EXPECT_EQ(got.toMSecsSinceEpoch(), c.wall.toMSecsSinceEpoch()) << c.text;
        }
    }
}

} // namespace
