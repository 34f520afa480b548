/*
 * Runs Samsung 7200 lines (system code "2") through ParsedRow::run, which gives a one-line
 * description of the row: "call" and its fields joined by '|', "rejected" and the kept text, or
 * "blank". Each case is a line, the lost-calls setting and the expected description, so each
 * behaviour can be checked in both settings. Two further tests cover how the year is chosen from
 * the capture time and the model's registry entry.
 */
#include "support/ParsedRow.h"

#include <gtest/gtest.h>

using namespace Loaders;
using namespace Processor;

namespace {

using ParsedRow::Case;

// Lines read the day after the calls, in 2014.
const QDateTime Captured(QDate(2014, 7, 25), QTime(9, 0));

// An answered outgoing call; its expected record shows station 201 padded to 0201, 07/24 read as
// 24/07 of the capture's year, 10:15:30 cut to 10:15, and the 0.00 charge dropped.
const QString Call = QStringLiteral(" 201 001 07/24 10:15:30 00:02:15 O  01612345678          0.00 ");
const QString CallRecord = QStringLiteral("call 24/07/2014|10:15|00:02:15|0201|000|0201|01612345678|00000|0||061");
// 48 characters of call followed by 260 x's, so the rejected text must be cut to its first 250
// characters.
const QString Long = QStringLiteral(" 201 001 07/24 10:15:30 00:00:00 O  01612345678") + QString(260, QLatin1Char('x'));

class Samsung7200Line : public ::testing::TestWithParam<Case> { };

// Each case names its own test through ParsedRow::CaseName, so a failing line shows as its case
// name.
TEST_P(Samsung7200Line, BecomesItsRecordRejectOrNothing)
{
    const Case& c = GetParam();
    // The lost-calls flag decides whether unanswered or numberless lines become calls or rejects,
    // as the paired cases show.
    EXPECT_EQ(ParsedRow::run("2", c.data, c.lostCallsOn, Captured), c.expected);
}

// The FiveCharacterStation case expects fields shifted out of place (date 00/01/2014, time "1
// 07/"), which is still a call, not a reject.
INSTANTIATE_TEST_SUITE_P(
    Samsung7200, Samsung7200Line,
    ::testing::Values(
        Case{"OutgoingCall", Call, false, CallRecord},
        Case{"LineEndsAreNoPartOfIt", Call + QStringLiteral("\r\r\n") + QChar(0), false, CallRecord},
        Case{"LeadLetterDropped", "S201 001 07/24 10:15:30 00:02:15 O  01612345678 0.00", false, CallRecord},
        Case{"LeadDigitKept", "201 001 07/24 10:15:30 00:02:15 O  01612345678 0.00", false, CallRecord},
        Case{"MarksVanishBeforeCutting", " 2#01 001 07/?24 10:15:30 00:02:15 O  0161?2345678 0.00", false, CallRecord},
        Case{"FourDigitStationForwarded", " 2001 002 07/24 11:00:05 00:10:00 OF 07700900123 0.00", false,
             "call 24/07/2014|11:00|00:10:00|2001|000|2001|07700900123|00001|0||061"},
        Case{"ForwardFirst", " 201 001 07/24 10:15:30 00:02:15 F  0161 0.00", false,
             "call 24/07/2014|10:15|00:02:15|0201|000|0201|0161|00001|0||061"},
        Case{"LowerCaseIsNoForward", " 201 001 07/24 10:15:30 00:02:15 of 0161 0.00", false,
             "call 24/07/2014|10:15|00:02:15|0201|000|0201|0161|00000|0||061"},
        // The number runs to the end of a line that has no charge.
        Case{"NumberEndsTheLine", " 204 001 07/24 13:45:10 00:01:02 O  5551234", false,
             "call 24/07/2014|13:45|00:01:02|0204|000|0204|5551234|00000|0||061"},
        Case{"HeadingSkipped", "   SMDR REPORT   PAGE 1", false, "blank"},
        Case{"HeadingAnyCase", " 12 Smdr Report", false, "blank"},
        // Its first letter goes as a lead character: no heading any more, and too short to read.
        Case{"HeadingAtTheStartIsCut", "SMDR REPORT 2014", false, "rejected SMDR REPORT 2014"},
        // Five characters: no station; three of them go as the skipped field.
        Case{"FiveCharacterStationIsNoStation", "20001 001 07/24 10:15:30 00:02:15 O  0161 0.00", false,
             "call 00/01/2014|1 07/|10:15:30||000||:02:15|00000|0||061"},
        Case{"UnansweredRejectedUpToCharge", " 203 001 07/24 12:30:00 00:00:00 I  01234567 0.00 extra", false,
             "rejected  203 001 07/24 12:30:00 00:00:00 I  01234567 0.00"},
        Case{"UnansweredKept", " 203 001 07/24 12:30:00 00:00:00 I  01234567 0.00 extra", true,
             "call 24/07/2014|12:30|00:00:00|0203|000|0203|01234567|00000|0||061"},
        Case{"NoNumberRejected", " 202 003 07/24 12:00:00 00:00:45 I  0.00", false,
             "rejected  202 003 07/24 12:00:00 00:00:45 I  0.00"},
        Case{"NoNumberKeptAsZero", " 202 003 07/24 12:00:00 00:00:45 I  0.00", true,
             "call 24/07/2014|12:00|00:00:45|0202|000|0202|0|00000|0||061"},
        Case{"ShortNumberIsNoNumber", " 202 003 07/24 12:00:00 00:00:45 I  5551", true,
             "call 24/07/2014|12:00|00:00:45|0202|000|0202|0|00000|0||061"},
        Case{"MalformedTimesRejected", " 201 001 07/24 10-15-30 00-02-15 O  0161 0.00", false,
             "rejected  201 001 07/24 10-15-30 00-02-15 O  0161 0.00"},
        Case{"MalformedTimesKeptAsCut", " 201 001 07/24 10-15-30 00-02-15 O  0161 0.00", true,
             "call 24/07/2014|10-15|00-02-15|0201|000|0201|0161|00000|0||061"},
        Case{"OneTimeShapedIsEnough", " 201 001 07/24 10-15-30 00:02:15 O  0161 0.00", false,
             "call 24/07/2014|10-15|00:02:15|0201|000|0201|0161|00000|0||061"},
        Case{"LongRejectedTextCut", Long, false, "rejected " + Long.left(250)},
        // Lines the model cannot read go to tblbaddata whole.
        Case{"NoBlankUnreadable", "2010010724", false, "rejected 2010010724"},
        Case{"EndsAfterDateUnreadable", " 201 001 07/24", true, "rejected  201 001 07/24"},
        Case{"EndsInSkippedFieldUnreadable", " 201 00", true, "rejected  201 00"},
        Case{"OnlyMarksUnreadable", "###", true, "rejected ###"}),
    ParsedRow::CaseName());

// Months and days come from the line; the year is the capture's unless that date would fall after
// the capture.
TEST(Samsung7200Date, YearIsTheCapturesOrTheOneBefore)
{
    const QString newYearsEve = QStringLiteral(" 201 001 12/31 23:58:00 00:02:15 O  0161 0.00");
    // Worked example: captured 1 Jan 2015 00:05, 31/12/2015 would be later, so 2014; captured 31
    // Dec 2014 23:59, the same day, so 2014; captured 30 Dec 2014, 31/12/2014 is still ahead, so
    // 2013.
    const struct {
        QDateTime captured;
        QString date;
    } rows[] = {
        {QDateTime(QDate(2015, 1, 1), QTime(0, 5)), "31/12/2014"},
        {QDateTime(QDate(2014, 12, 31), QTime(23, 59)), "31/12/2014"},
        {QDateTime(QDate(2014, 12, 30), QTime(12, 0)), "31/12/2013"},
    };
    for (const auto& row : rows) {
        // The capture time is added in ISO form so a failing row shows which of the three it was.
        EXPECT_EQ(ParsedRow::run("2", newYearsEve, true, row.captured),
                  "call " + row.date + "|23:58|00:02:15|0201|000|0201|0161|00000|0||061")
            << row.captured.toString(Qt::ISODate).toStdString();
    }
}

TEST(Samsung7200Model, IsRegisteredUnderItsSystemCode)
{
    // An unknown code gives nullptr, so the assertion stops the test before logLine is read.
    const ParserModel* model = ParserRegistry::find("2");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->logLine, "Using SAMSUNG");
}

} // namespace
