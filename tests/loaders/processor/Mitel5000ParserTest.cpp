/*
 * Runs lines of the model registered under system code "4" through ParsedRow::run and compares the
 * text it returns for each outcome: a call record, "rejected" with the stored text, or "blank".
 * Input lines are built by line() from fixed-width fields, lost calls are off, and every case uses
 * the capture time Captured. Two further tests check that the record's date follows the capture
 * time and that the registry lists the model.
 */
#include "support/ParsedRow.h"

#include <gtest/gtest.h>

using namespace Loaders;
using namespace Processor;

namespace {

using ParsedRow::Case;

// Captured on the day of the calls; the processor runs later.
const QDateTime Captured(QDate(2014, 7, 24), QTime(23, 0));

// A line of fixed-width fields: type, extension, trunk, a 28-character number area, time, duration.
QString line(const QString& type, const QString& extension, const QString& number,
             const QString& duration = QStringLiteral("00:02:15"))
{
    // Each field is padded to its width and the fields are joined by fixed separators. For "NAT",
    // "201" and "01612345678" the number starts at column 15 and is followed by 17 blanks before "
    // 10:15 ".
    return type.leftJustified(3) + QLatin1Char(' ') + extension.leftJustified(4) + QStringLiteral(" T0101 ")
        + number.leftJustified(28) + QStringLiteral(" 10:15 ") + duration;
}

// Outgoing and OutgoingRecord are the reference pair that several cases reuse. A "LOC" line gives
// the same record as this "NAT" line.
const QString Outgoing = line("NAT", "201", "01612345678");
// The extension stays "201 " with the padding blank from its four-character field.
const QString OutgoingRecord = QStringLiteral("call 24/07/2014|10:15|00:02:15|201 ||201|01612345678|00000|T0101||061");
// A header line of this kind is rejected with its own text rather than read as a call.
const QString Header = QStringLiteral("Sta Ext  Trunk Number                       Time  Duration");

class Mitel5000Line : public ::testing::TestWithParam<Case> { };

TEST_P(Mitel5000Line, BecomesItsRecordOrReject)
{
    const Case& c = GetParam();
    // The outcome is compared as the text run() returns, so a difference in any record field shows
    // in the failure message.
    EXPECT_EQ(ParsedRow::run("4", c.data, c.lostCallsOn, Captured), c.expected);
}

// Each line is first cut to 250 characters and then loses its CR and NUL characters. In
// RejectedTextIsPrepared the 304-character line is cut to 250 and then drops its CR, leaving "Sta"
// and 246 x's. ReadWithinFirst250 still parses because the extra text lies beyond that cut, and
// BlanksAfter250 is blank for the same reason. Because "2\r01" loses its CR before the fields are
// cut, it still fills the four-character extension field. A "#" does hold a column while cutting,
// so "2#01" becomes "201" without the padding blank. A lower-case "in" is not read as incoming, so
// the extension also fills the originating field.
INSTANTIATE_TEST_SUITE_P(
    Mitel5000, Mitel5000Line,
    ::testing::Values(
        Case{"Outgoing", Outgoing, false, OutgoingRecord},
        Case{"LocalOutgoing", line("LOC", "201", "01612345678"), false, OutgoingRecord},
        Case{"Incoming", line("IN", "2002", "07700900123"), false,
             "call 24/07/2014|10:15|00:02:15|2002|||07700900123|00000|T0101||061"},
        Case{"LowerCaseInIsOutgoing", line("in", "2002", "07700900123"), false,
             "call 24/07/2014|10:15|00:02:15|2002||2002|07700900123|00000|T0101||061"},
        Case{"ZeroDurationKept", line("NAT", "201", "01612345678", "00:00:00"), false,
             "call 24/07/2014|10:15|00:00:00|201 ||201|01612345678|00000|T0101||061"},
        Case{"LineEndsAndNulsIgnored", "NAT 2\r01 " + Outgoing.mid(8).insert(20, QChar(0)) + "\r\r\n", false,
             OutgoingRecord},
        // Marks take their place while cutting and are then dropped.
        Case{"MarksCountThenVanish", "NAT 2#01" + Outgoing.mid(8).replace("0161", "01#61"), false,
             "call 24/07/2014|10:15|00:02:15|201||201|01612345678|00000|T0101||061"},
        Case{"HeaderSta", Header + "\r\n", false, "rejected " + Header},
        Case{"HeaderTyp", "TYPE EXT TRUNK", false, "rejected TYPE EXT TRUNK"},
        Case{"RejectedTextIsPrepared", "Sta\r" + QString(300, QLatin1Char('x')), false,
             "rejected Sta" + QString(246, QLatin1Char('x'))},
        Case{"ReadWithinFirst250", Outgoing + QString(200, QLatin1Char(' ')) + "extra", false, OutgoingRecord},
        Case{"RemainderTooShort", "NAT 201  T0101 5551234 10:15", false, "rejected NAT 201  T0101 5551234 10:15"},
        Case{"EndsBeforeNumberArea", "NAT 201  T0101", false, "rejected NAT 201  T0101"},
        // A number area without a blank cannot be cut: the line goes to tblbaddata.
        Case{"NumberAreaWithoutBlank", line("NAT", "201", QString(28, QLatin1Char('5'))), false,
             "rejected " + line("NAT", "201", QString(28, QLatin1Char('5')))},
        Case{"OnlyLineEnds", "\r\n\r\n", false, "blank"},
        Case{"BlanksAfter250", QString(250, QLatin1Char(' ')) + "NAT", false, "blank"}),
    ParsedRow::CaseName());

// The date is the day the row was captured, not the day the processor runs.
TEST(Mitel5000Date, IsTheCaptureDate)
{
    // The capture time of 00:02 falls before the 10:15 call, yet the record still carries
    // 01/01/2015.
    EXPECT_EQ(ParsedRow::run("4", Outgoing, false, QDateTime(QDate(2015, 1, 1), QTime(0, 2))),
              "call 01/01/2015|10:15|00:02:15|201 ||201|01612345678|00000|T0101||061");
}

TEST(Mitel5000Model, IsRegisteredUnderItsSystemCode)
{
    const ParserModel* model = ParserRegistry::find("4");
    ASSERT_NE(model, nullptr);
    // ASSERT_NE stops the test before a null model is dereferenced.
    EXPECT_EQ(model->logLine, "Using MITEL5000");
}

} // namespace
