/*
 * Two suites drive the parser registered under system code "1". The first reads stored fixture
 * lines, runs them through handleRow with a SiteSettings of site "041" and the case's lost-calls
 * setting, and compares the kind of row and then either the whole CallRecord or the rejected text.
 * The second builds fixed-width lines with Mitel3300Record, as the PBX sends them, and compares
 * rendered text through ParsedRow::run. Case captures vary to show how the year of a line is
 * chosen. A final test checks the registration, including that code "5" finds no model.
 */
#include "loaders/processor/ParseLoop.h"
#include "loaders/processor/ParserRegistry.h"
#include "support/Mitel3300Record.h"
#include "support/ParsedRow.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Loaders;
using namespace Processor;

namespace {

// Fixture bytes are read as Latin-1. A fixture that cannot be opened fails the test, and the case
// goes on with the empty text that readAll gives.
QString fixtureLine(const QString& name)
{
    QFile file(QStringLiteral(ORVANE_FIXTURES "/mitel3300/%1.txt").arg(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromLatin1(file.readAll());
}

// Default capture time, later in the day than every fixture's call.
const QDateTime July24(QDate(2025, 7, 24), QTime(10, 0));

struct Case {
    const char* fixture;
    QDateTime captured;
    bool lostCallsOn;
    RowResult::Kind kind;
    // The expected record is compared only when the kind is Call; rejected rows pass None.
    CallRecord expected; // Call only
};

// Names a case by its fixture and its lost-calls setting, since the same fixture appears more than
// once.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.fixture << (c.lostCallsOn ? " lost calls on" : " lost calls off");
}

// Builds the record most station fixtures give, with the fixed time, duration, extension, rings
// and site. It varies the date, the destination, the account and the two flag values passed as
// internal and speedcall.
CallRecord station(const QString& date, const QString& destNum, const QString& account, qint16 internal,
                   qint16 speedcall)
{
    return {date, "09:15", "00:02:15", "2001", "003", "2001", destNum, internal, 0, 0, speedcall, 0, "0", account,
            "041"};
}

class Mitel3300Line : public ::testing::TestWithParam<Case> { };

TEST_P(Mitel3300Line, BecomesItsRecordOrReject)
{
    const Case& c = GetParam();
    const ParserModel* model = ParserRegistry::find("1");
    ASSERT_NE(model, nullptr);
    const std::unique_ptr<LineParser> parser = model->make();
    SiteSettings site;
    site.site = "041";
    // Lost calls decide whether an unanswered station call is kept or rejected, as the paired
    // unanswered-station-call cases show.
    site.lostCallsOn = c.lostCallsOn;
    // The collector stores a PBX's CR LF as CR CR LF.
    const QString data = fixtureLine(c.fixture).replace("\r\n", "\r\r\n");
    const RowResult result = handleRow(*parser, {1, data, "041", c.captured}, site);

    // Comparing as int lets gtest print readable numbers for the enum class when kinds differ.
    ASSERT_EQ(int(result.kind), int(c.kind));
    if (c.kind == RowResult::Kind::Call)
        EXPECT_EQ(result.record, c.expected);
    else
        EXPECT_EQ(result.rejectedText, LineRules::withoutLineEnd(data).left(250));
}

// Shared by the station-call, lead-character and marks-in-line fixtures, which must all parse to
// the same record.
const CallRecord StationCall = station("24/07/2025", "01132 I", "1234", 1, 1);
// Placeholder for rejected cases; it is never compared.
const CallRecord None{};

// An unanswered station call is kept with lost calls on and rejected with them off, while an
// unanswered trunk call is kept even with them off. For the year: a capture on 23 July 2025 at
// 23:59 and a call on 24/07 give 2024, because that day comes after the capture day. A call on
// 31/12 stays in 2025 for captures both on 1 January 2026 and on 31 December 2025.
INSTANTIATE_TEST_SUITE_P(
    Mitel3300, Mitel3300Line,
    ::testing::Values(
        Case{"station-call", July24, true, RowResult::Kind::Call, StationCall},
        Case{"lead-character", July24, true, RowResult::Kind::Call, StationCall},
        Case{"marks-in-line", July24, true, RowResult::Kind::Call, StationCall},
        Case{"ring-field-stars", July24, true, RowResult::Kind::Rejected, None},
        Case{"blank-ring-field", July24, true, RowResult::Kind::Call, {"24/07/2025", "09:15", "00:02:15", "2001", "000", "2001", "01132 A", 0, 1, 1, 0, 0, "0", "ABCD", "041"}},
        Case{"unanswered-station-call", July24, true, RowResult::Kind::Call, {"24/07/2025", "09:15", "00:00:00", "2001", "000", "2001", "01132 I", 1, 0, 0, 1, 0, "0", "1234", "041"}},
        Case{"unanswered-station-call", July24, false, RowResult::Kind::Rejected, None},
        Case{"unanswered-trunk-call", July24, false, RowResult::Kind::Call, {"24/07/2025", "09:15", "00:00:00", "2001", "000", "01234567890", "44113", 0, 0, 0, 0, 0, "T012", "", "041"}},
        Case{"trunk-call", July24, true, RowResult::Kind::Call, {"24/07/2025", "09:15", "00:05:01", "2001", "002", "01234567890", "4411", 0, 0, 0, 0, 0, "T012", "", "041"}},
        Case{"dialled-digits-only", July24, true, RowResult::Kind::Rejected, None},
        Case{"lower-case-flags", July24, true, RowResult::Kind::Call, station("24/07/2025", "01132 i", "1234", 0, 0)},
        Case{"long-digit-account", July24, true, RowResult::Kind::Call, {"24/07/2025", "09:15", "00:02:15", "2001", "003", "2001", "01132 F", 0, 0, 0, 0, 1, "0", "1234", "041"}},
        Case{"long-letter-account", July24, true, RowResult::Kind::Call, station("24/07/2025", "01132 I", "", 1, 1)},
        // The year is the capture's, or the year before for a day after the capture day.
        Case{"station-call", QDateTime(QDate(2025, 7, 23), QTime(23, 59)), true, RowResult::Kind::Call,
             station("24/07/2024", "01132 I", "1234", 1, 1)},
        Case{"new-year-call", QDateTime(QDate(2026, 1, 1), QTime(0, 5)), true, RowResult::Kind::Call, {"31/12/2025", "23:58", "00:02:15", "2001", "003", "2001", "01132 I", 1, 0, 0, 1, 0, "0", "1234", "041"}},
        Case{"new-year-call", QDateTime(QDate(2025, 12, 31), QTime(23, 59)), true, RowResult::Kind::Call, {"31/12/2025", "23:58", "00:02:15", "2001", "003", "2001", "01132 I", 1, 0, 0, 1, 0, "0", "1234", "041"}},
        Case{"unreadable-line", July24, true, RowResult::Kind::Rejected, None},
        // A destination too long for its column is a line the model cannot read.
        Case{"overlong-destination", July24, true, RowResult::Kind::Rejected, None},
        Case{"long-rejected-line", July24, true, RowResult::Kind::Rejected, None}));

// Lines as the PBX sends them, fixed-width: the blanks after the dialled
// digits leave the destination empty, so the dialled number is stored.
class Mitel3300SentLine : public ::testing::TestWithParam<ParsedRow::Case> { };

TEST_P(Mitel3300SentLine, BecomesItsRecordOrReject)
{
    const ParsedRow::Case& c = GetParam();
    // ParsedRow::run looks up the model by code "1" and renders the row as text, as in the other
    // parser tests.
    EXPECT_EQ(ParsedRow::run("1", c.data, c.lostCallsOn, July24), c.expected);
}

// Dialled digits used by most built lines, stored as the destination because the called field is
// left blank.
const QString Dialled = QStringLiteral("01132496000");

// A start of "03:15p" is stored as "03:15", without turning it into 24-hour time. Status "A" and
// forward "F" set the third and fifth flags ("00101"). An answer of "***" is rejected even with
// lost calls on, and the rejected text is compared with the record's text().
INSTANTIATE_TEST_SUITE_P(
    Mitel3300, Mitel3300SentLine,
    ::testing::Values(
        ParsedRow::Case{"OutgoingCall", Mitel3300Record().digits(Dialled).sent(), false,
                        "call 24/07/2025|09:15|00:02:15|2001|003|2001|01132496000|00000|0||061"},
        ParsedRow::Case{"AccountCode", Mitel3300Record().digits(Dialled).account("4412").sent(), false,
                        "call 24/07/2025|09:15|00:02:15|2001|003|2001|01132496000|00000|0|4412|061"},
        ParsedRow::Case{"StationToStation", Mitel3300Record().digits("2003").called("2003").sent(), false,
                        "call 24/07/2025|09:15|00:02:15|2001|003|2001|2003|00000|0||061"},
        ParsedRow::Case{"CompletionAndForwardFlags",
                        Mitel3300Record().digits(Dialled).status("A").speedForward("F").account("4412").sent(),
                        false, "call 24/07/2025|09:15|00:02:15|2001|003|2001|01132496000|00101|0|4412|061"},
        ParsedRow::Case{"AfternoonOnATwelveHourClock", Mitel3300Record().start("03:15p").digits(Dialled).sent(), false,
                        "call 24/07/2025|03:15|00:02:15|2001|003|2001|01132496000|00000|0||061"},
        ParsedRow::Case{"LongCallFlagFirst", Mitel3300Record().duration("00:12:05").digits(Dialled).sent(), false,
                        "call 24/07/2025|09:15|00:12:05|2001|003|2001|01132496000|00000|0||061"},
        ParsedRow::Case{"UnansweredCall", Mitel3300Record().answer("***").digits(Dialled).sent(), true,
                        "rejected " + Mitel3300Record().answer("***").digits(Dialled).text()}),
    ParsedRow::CaseName());

TEST(Mitel3300Model, IsRegisteredUnderItsSystemCode)
{
    const ParserModel* model = ParserRegistry::find("1");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->logLine, "Using MITEL3300");
    // Code "5" must find no model, so a lookup does not fall back to another model.
    EXPECT_EQ(ParserRegistry::find("5"), nullptr);
}

} // namespace
