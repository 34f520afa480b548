/*
 * CustomLayout::fromColumns reads one start ("ST") and one finish ("FN") column per field through
 * a lookup function, and makeCustomLayoutParser turns the layout into a line parser. The results
 * go through ParsedRow::run as rendered text. Every case starts from the layout of Line and
 * overrides only the columns it names, so each difference in the expected text comes from those
 * columns. Further tests check that a flag is set only by the exact text "1", that an unusable
 * column fails with a message naming it, and that the model is registered under "C".
 */
#include "loaders/processor/CustomLayoutParser.h"
#include "support/ParsedRow.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace Loaders;
using namespace Processor;

namespace {

// Fixed capture time shared by every parsing case.
const QDateTime Captured(QDate(2014, 7, 25), QTime(9, 0));

// Fixed-width sample: each field begins where baseColumns says, with blanks padding the gaps.
const QString Line = QStringLiteral("24/07/2014 10:15 00:02:15 201  003 01612345678   0 T12  9876");

// The layout of Line: start and finish columns of each field; "1" and "1" cut nothing.
QMap<QString, QString> baseColumns()
{
    // The finish is one past the last character: Date 1 to 11 cuts the ten characters
    // "24/07/2014", and Extension 27 to 31 cuts "201 ", blank included. DestNum and Dialled share
    // 36 to 50. Where OrigNum cuts nothing, the expected rows show the extension in its place.
    const QList<std::tuple<const char*, const char*, const char*>> ranges{
        {"Date", "1", "11"}, {"Time", "12", "17"}, {"Duration", "18", "26"}, {"Extension", "27", "31"}, {"NumRings", "32", "35"}, {"OrigNum", "1", "1"}, {"DestNum", "36", "50"}, {"Dialled", "36", "50"}, {"Internal", "50", "51"}, {"Error", "1", "1"}, {"Supervision", "1", "1"}, {"Speedcall", "1", "1"}, {"Forward", "1", "1"}, {"Trunk", "52", "56"}, {"Account", "57", "61"}};
    QMap<QString, QString> columns;
    // Keys are the field name plus "ST" or "FN", such as "DateST" and "DateFN".
    for (const auto& [name, start, finish] : ranges) {
        columns[QString(name) + "ST"] = start;
        columns[QString(name) + "FN"] = finish;
    }
    return columns;
}

// The changes replace or add single columns of the base layout, so a case states only what
// differs. The error text, if asked for, is filled when the layout is refused.
std::optional<CustomLayout> layoutWith(const QMap<QString, QString>& changes, QString* error = nullptr)
{
    QMap<QString, QString> columns = baseColumns();
    for (auto it = changes.begin(); it != changes.end(); ++it)
        columns[it.key()] = it.value();
    // An unknown column reads as NULL does: empty text.
    return CustomLayout::fromColumns([&columns](const QString& name) { return columns.value(name); }, error);
}

// One parsing case: the column overrides, the line, the lost-calls setting and the expected
// rendered text.
struct Case {
    const char* name;
    QMap<QString, QString> changes;
    QString data;
    bool lostCallsOn;
    QString expected;
};

// Lets gtest print a case by its name alone, not by its raw bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class CustomLine : public ::testing::TestWithParam<Case> { };

TEST_P(CustomLine, IsCutByItsLayout)
{
    const Case& c = GetParam();
    const std::optional<CustomLayout> layout = layoutWith(c.changes);
    // A refused layout would make the parser meaningless, so the case stops here.
    ASSERT_TRUE(layout);
    const std::unique_ptr<LineParser> parser = makeCustomLayoutParser(*layout);
    EXPECT_EQ(ParsedRow::run(*parser, c.data, c.lostCallsOn, Captured), c.expected);
}

// Rings "000" with a zero duration: an unanswered call, as the cases below treat it.
const QString Unanswered = QStringLiteral("24/07/2014 11:00 00:00:00 202  000");

// A leading blank shifts every field one place right, so each cut gains the blank and loses its
// last character. The '#' and '?' marks go before cutting, so the fields line up again. A short
// line yields what its columns reach and empty text beyond. With rings cutting nothing (NumRingsFN
// 32 equal to its start), the unanswered line is kept even with lost calls off.
INSTANTIATE_TEST_SUITE_P(
    Custom, CustomLine,
    ::testing::Values(
        Case{"WholeLine", {}, Line + "\r\r\n", false, "call 24/07/2014|10:15|00:02:15|201 |003|201 |01612345678|00000|T12 |9876|061"},
        Case{"FinishIsPastTheField", {{"DateFN", "10"}}, Line, false, "call 24/07/201|10:15|00:02:15|201 |003|201 |01612345678|00000|T12 |9876|061"},
        Case{"EqualColumnsCutNothing",
             {{"TrunkST", "52"}, {"TrunkFN", "52"}, {"DestNumST", "36"}, {"DestNumFN", "36"}, {"DialledFN", "41"}, {"InternalST", "51"}, {"InternalFN", "51"}},
             Line,
             false,
             "call 24/07/2014|10:15|00:02:15|201 |003|201 |01612|00000|0|9876|061"},
        Case{"CallingNumberCut", {{"OrigNumST", "57"}, {"OrigNumFN", "61"}}, Line, false, "call 24/07/2014|10:15|00:02:15|201 |003|9876|01612345678|00000|T12 |9876|061"},
        Case{"LeadingBlankIsPositionOne", {}, " " + Line, false, "call  24/07/201| 10:1| 00:02:1| 201|00| 201|01612345678|00000| T12| 987|061"},
        Case{"MarksShiftLeft", {}, "24/07/#2014 10:15 00:02:15 201  003 0161?2345678   0 T12  9876", false, "call 24/07/2014|10:15|00:02:15|201 |003|201 |01612345678|00000|T12 |9876|061"},
        Case{"ShortLineCutsWhatExists", {}, "24/07/20", false, "call 24/07/20|||||||00000|0||061"},
        Case{"UnansweredRejected", {}, Unanswered, false, "rejected " + Unanswered},
        Case{"UnansweredKeptWithDefaults", {}, Unanswered, true, "call 24/07/2014|11:00|00:00:00|202 |000|202 |0|00000|0||061"},
        Case{"NoRingsNeverUnanswered", {{"NumRingsFN", "32"}}, Unanswered, false, "call 24/07/2014|11:00|00:00:00|202 ||202 ||00000|0||061"}),
    ParsedRow::CaseName());

// Finish 2 cuts one character and finish 3 cuts two, so "01", " 1" and "1 " fail as Y and empty
// do. Only the single character "1" sets Forward.
TEST(CustomLayoutFlag, IsSetOnlyByExactlyOne)
{
    const struct {
        const char* finish;
        const char* line;
        bool set;
    } rows[] = {{"2", "1", true}, {"2", "Y", false}, {"3", "01", false}, {"3", " 1", false}, {"2", "", false}, {"3", "1 ", false}};
    for (const auto& row : rows) {
        const std::optional<CustomLayout> layout = layoutWith({{"ForwardST", "1"}, {"ForwardFN", row.finish}});
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->cut(row.line).Forward, row.set) << row.line;
    }
}

// Each row must fail with a message that names its column. 99999999999999 is too large for an int
// and so counts as not a whole number, and a finish before its start is refused, as is a start
// below 1.
TEST(CustomLayoutColumns, UnusableColumnIsNamed)
{
    const struct {
        QMap<QString, QString> changes;
        QString error;
    } rows[] = {
        {{{"DateST", ""}}, "DateST is not a whole number"},
        {{{"TimeFN", "abc"}}, "TimeFN is not a whole number"},
        {{{"DurationST", "3.5"}}, "DurationST is not a whole number"},
        {{{"AccountST", "0"}, {"AccountFN", "4"}}, "AccountST is below 1"},
        {{{"TrunkST", "-2"}}, "TrunkST is below 1"},
        {{{"TrunkFN", "51"}}, "TrunkFN is before TrunkST"},
        {{{"ForwardFN", "99999999999999"}}, "ForwardFN is not a whole number"},
    };
    for (const auto& row : rows) {
        QString error;
        EXPECT_FALSE(layoutWith(row.changes, &error));
        EXPECT_EQ(error, row.error);
    }
    // Blanks around a number are accepted, and so is the largest int, 2147483647, as a finish.
    EXPECT_TRUE(layoutWith({{"DateST", " 1 "}, {"DateFN", "2147483647"}}));
}

// The custom model is registered under "C" with this log line.
TEST(CustomModel, IsRegisteredUnderItsSystemCode)
{
    const ParserModel* model = ParserRegistry::find("C");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->logLine, "Using CUSTOM");
}

} // namespace
