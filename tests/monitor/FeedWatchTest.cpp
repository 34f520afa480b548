/*
 * Drives FeedWatch tick by tick with FeedOn values and writes each Step as one character, so a
 * whole run compares as a string. run() also checks, on every tick, that CheckCount never exceeds
 * 10.
 */
#include "monitor/FeedWatch.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <string>

using namespace Monitor;

namespace {

// Each tick's FeedOn value and what the icon does: "." nothing, a digit the
// picture shown, "B" the failed picture with the balloon.
struct FeedCase {
    const char* name;
    std::vector<const char*> feedOn;
    const char* expected;
};

// A fresh FeedWatch per case, so no count carries over between cases.
std::string run(const FeedCase& c)
{
    FeedWatch watch;
    std::string out;
    for (const char* value : c.feedOn) {
        const FeedWatch::Step step = watch.tick(QString::fromLatin1(value));
        EXPECT_LE(watch.CheckCount(), 10);
        if (step.balloon) {
            // Every balloon step must also show picture 1.
            EXPECT_EQ(step.picture, 1);
            out += 'B';
        } else {
            // picture is tested for presence, not for zero, so the idle picture 0 prints '0' and
            // only an absent picture prints '.'.
            out += step.picture ? char('0' + *step.picture) : '.';
        }
    }
    return out;
}

std::vector<const char*> repeat(const char* value, int times)
{
    return std::vector<const char*>(size_t(times), value);
}

std::vector<const char*> join(std::vector<const char*> a, const std::vector<const char*>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FeedWatch, FollowsTheFlagTickByTick)
{
    // In the last case ten "1" ticks take the count to 10, where it resets, so nine zeros show
    // nothing and the tenth brings the balloon.
    const FeedCase cases[] = {
        {"zero from start: first balloon at tick 10, then every 10", repeat("0", 30),
         ".........B.........B.........B"},
        {"one: live picture every tick", repeat("1", 12), "777777777777"},
        {"missing or another value: idle picture, never a balloon", join(repeat("", 11), repeat("2", 11)),
         "0000000000000000000000"},
        {"zero to one between balloons: live at once", join(repeat("0", 14), repeat("1", 3)),
         ".........B....777"},
        // CheckCount runs on through the "1" ticks and is reset at 10, so the
        // return to "0" shows its balloon within 10 ticks.
        {"back to zero after one", join(join(repeat("0", 3), repeat("1", 8)), repeat("0", 10)),
         "...77777777........B."},
        {"counter reset at 10 by a one", join(join(repeat("1", 10), repeat("0", 9)), repeat("0", 1)),
         "7777777777.........B"},
    };
    for (const FeedCase& c : cases)
        EXPECT_EQ(run(c), c.expected) << c.name;
}

TEST(FeedWatch, BalloonTexts)
{
    // These are the exact title, lines and duration the tray's balloon uses.
    EXPECT_EQ(FeedWatch::BalloonTitle, "SMDR Feed Failed!");
    EXPECT_EQ(FeedWatch::BalloonText.split('\n'),
              (QStringList{"Orvane cannot detect an SMDR data feed from your PBX.",
                           "Please ensure that you have installed and configured Orvane correctly and that your PBX "
                           "is outputting SMDR data."}));
    EXPECT_EQ(FeedWatch::BalloonMs, 3000);
}

} // namespace
