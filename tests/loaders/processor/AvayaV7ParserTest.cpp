/*
 * Each case hands one line to the parser registered under system code "3", through ParsedRow::run,
 * with a fixed capture time and a lost-calls setting, and compares one text: "call" and the stored
 * fields joined by "|", or "rejected" and the line itself. Lines come comma-separated from line()
 * or blank-separated as literals, so both separators are covered, as are ring counts, the device's
 * letter, the internal flag and unanswered calls. A last test checks the model's registration and
 * log line.
 */
#include "support/ParsedRow.h"

#include <gtest/gtest.h>

using namespace Loaders;
using namespace Processor;

namespace {

using ParsedRow::Case;

// The same capture time serves every case; none of these lines depends on which day it is.
const QDateTime Captured(QDate(2014, 7, 25), QTime(9, 0));

// A line with the given parts 3 (rings), 4 (caller), 6 (called), 9 (internal) and 12 (device).
QString line(const QString& rings, const QString& caller, const QString& called, const QString& internal,
             const QString& device, const QString& duration = QStringLiteral("00:03:10"))
{
    // The multi-argument arg fills %1 to %6 in order, so the duration lands in part 2, the rings
    // in 3, caller in 4, called in 6, internal in 9, device in 12, and the fixed 1234 sits in part
    // 8. With the empty parts that makes thirteen parts in all.
    return QStringLiteral("2014/07/24,09:15:42,%1,%2,%3,,%4,,1234,%5,,,%6")
        .arg(duration, rings, caller, called, internal, device);
}

class AvayaV7Line : public ::testing::TestWithParam<Case> { };

TEST_P(AvayaV7Line, BecomesItsRecordOrReject)
{
    const Case& c = GetParam();
    // Compares rendered text, so a failure prints the whole record, or the rejected line, next to
    // what was expected.
    EXPECT_EQ(ParsedRow::run("3", c.data, c.lostCallsOn, Captured), c.expected);
}

// Rings are padded to three digits ("2" and "07" to "002" and "007"), while "1234" stands as it
// is. Device "E201" or "T9001" gives the extension, and "L12" gives trunk 12 and keeps the caller.
// Only internal "1" sets the first flag ("10000"), and "01" does not. An unanswered "0" ring line
// with lost calls on is kept with destination "0"; "000" with lost calls off is rejected.
INSTANTIATE_TEST_SUITE_P(
    AvayaV7, AvayaV7Line,
    ::testing::Values(
        Case{"BlanksSeparate", "2014/07/24 09:15:42 00:03:10 2 201@10.0.0.1 x 01612345678 x 1234 0 x x E201\r\r\n",
             false, "call 24/07/2014|09:15|00:03:10|201|002|201|01612345678|00000|0|1234|061"},
        Case{"DayFirstDateStands", "24/07/2014,9:15,00:03:10,7,,,5551234,,,1,,,T9001", false,
             "call 24/07/2014|9:15|00:03:10|9001|007|9001|5551234|10000|0||061"},
        Case{"RingsTwoDigits", line("07", "201", "555", "0", "E201"), false,
             "call 24/07/2014|09:15|00:03:10|201|007|201|555|00000|0|1234|061"},
        Case{"RingsThreeDigits", line("007", "201", "555", "0", "E201"), false,
             "call 24/07/2014|09:15|00:03:10|201|007|201|555|00000|0|1234|061"},
        Case{"RingsLongerStand", line("1234", "201", "555", "0", "E201"), false,
             "call 24/07/2014|09:15|00:03:10|201|1234|201|555|00000|0|1234|061"},
        Case{"LineDeviceIsTrunk", line("2", "07700900123", "201", "0", "L12"), false,
             "call 24/07/2014|09:15|00:03:10|12|002|07700900123|201|00000|12|1234|061"},
        Case{"EmptyCallerIsExtension", line("2", "", "555", "0", "T9001"), false,
             "call 24/07/2014|09:15|00:03:10|9001|002|9001|555|00000|0|1234|061"},
        Case{"InternalExactlyOne", line("2", "201", "202", "1", "E201"), false,
             "call 24/07/2014|09:15|00:03:10|201|002|201|202|10000|0|1234|061"},
        Case{"InternalZeroOne", line("2", "201", "202", "01", "E201"), false,
             "call 24/07/2014|09:15|00:03:10|201|002|201|202|00000|0|1234|061"},
        Case{"InternalEmpty", line("2", "201", "202", "", "E201"), false,
             "call 24/07/2014|09:15|00:03:10|201|002|201|202|00000|0|1234|061"},
        Case{"EmptyCalledAnswered", line("2", "201", "", "0", "E201"), false,
             "call 24/07/2014|09:15|00:03:10|201|002|201||00000|0|1234|061"},
        Case{"UnansweredKeptWithZero", line("0", "201", "", "0", "E201", "00:00:00"), true,
             "call 24/07/2014|09:15|00:00:00|201|000|201|0|00000|0|1234|061"},
        Case{"UnansweredRejected", line("000", "201", "", "0", "E201", "00:00:00"), false,
             "rejected " + line("000", "201", "", "0", "E201", "00:00:00")},
        Case{"MarksVanishBeforeSplitting", line("2", "20#1", "55?5", "0", "E2#01"), false,
             "call 24/07/2014|09:15|00:03:10|201|002|201|555|00000|0|1234|061"},
        // Two blanks give an empty part: every later part moves one place on.
        Case{"TwoBlanksShiftParts", "2014/07/24  09:15:42 00:03:10 2 201 x 0161 x 1234 0 x x E201", false,
             "call 24/07/2014||09:15:42||00:03:10|2|x|00000|0|x|061"},
        // Lines the model cannot read go to tblbaddata whole.
        Case{"TwelvePartsUnreadable", "2014/07/24 09:15:42 00:03:10 2 201 x 0161 x 1234 0 x x", false,
             "rejected 2014/07/24 09:15:42 00:03:10 2 201 x 0161 x 1234 0 x x"},
        Case{"EmptyDeviceUnreadable", line("2", "201", "555", "0", ""), false,
             "rejected " + line("2", "201", "555", "0", "")},
        Case{"OneWordUnreadable", "garbage", false, "rejected garbage"}),
    ParsedRow::CaseName());

// The model must be found under "3" and announce itself with this log line.
TEST(AvayaV7Model, IsRegisteredUnderItsSystemCode)
{
    const ParserModel* model = ParserRegistry::find("3");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->logLine, "Using AVAYA");
}

} // namespace
