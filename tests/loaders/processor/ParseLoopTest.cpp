/*
 * Tests handleRow, the per-row step of the parse loop, using SetParser: a model that returns a
 * fixed ParsedLine and records the lines and capture times it receives. Each test can therefore
 * see both what the frame hands the model and what it makes of the answer. The cases cover blank
 * rows, line-end stripping, the default capture time, the 250-character cut of rejected text,
 * unanswered calls, column rules and overlong values. LineRules::dateInCaptureYear is checked
 * separately.
 */
#include "loaders/processor/ParseLoop.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace Loaders;
using namespace Processor;

namespace {

// A model that gives a set answer and keeps what the frame handed it.
class SetParser : public LineParser {
public:
    explicit SetParser(ParsedLine answer)
        : m_answer(std::move(answer)) { }
    // The site settings are ignored. Each call records its line and capture time before returning
    // the same answer.
    ParsedLine parse(const QString& line, const QDateTime& captured, const SiteSettings&) override
    {
        lines.append(line);
        captures.append(captured);
        return m_answer;
    }
    QStringList lines;
    QList<QDateTime> captures;

private:
    ParsedLine m_answer;
};

// Only the site code and lostCallsOn are set. The connection and switchMapping keep their
// defaults.
SiteSettings siteWith(bool lostCallsOn)
{
    SiteSettings site;
    site.site = "041";
    site.lostCallsOn = lostCallsOn;
    return site;
}

// The call has zero duration and a ring count with a leading blank. With lost calls on, the frame
// fills defaults; with lost calls off, the row is rejected.
ParsedCall unansweredWithGaps()
{
    ParsedCall fields;
    fields.Duration = "00:00:00";
    fields.NumRings = " 000";
    return fields;
}

TEST(ParseLoopRow, BlankRowsNeverReachTheModel)
{
    // Every one of these rows counts as blank. The explicit length 5 keeps the two NULs that a C
    // string would end at.
    for (const QString& data : {QString(), QString("   "), QString("  \r\r\n"), QString::fromLatin1(" \r\n\0\0", 5)}) {
        SetParser parser(ParsedLine::call({}));
        EXPECT_EQ(int(handleRow(parser, {1, data, "041", {}}, siteWith(true)).kind), int(RowResult::Kind::Blank));
        EXPECT_TRUE(parser.lines.isEmpty());
    }
}

TEST(ParseLoopRow, TheModelReadsTheLineWithoutItsLineEnd)
{
    SetParser parser(ParsedLine::skipped());
    const QDateTime captured(QDate(2025, 3, 4), QTime(5, 6));
    // The length 12 keeps the trailing NUL. The model sees " 01/02 x" with CR, LF and NUL removed
    // and the leading blank kept, and its skipped answer counts as Blank.
    const RowResult result = handleRow(parser, {1, QString::fromLatin1(" 01/02 x\r\r\n\0", 12), "041", captured}, siteWith(true));
    EXPECT_EQ(int(result.kind), int(RowResult::Kind::Blank));
    EXPECT_EQ(parser.lines, QStringList{" 01/02 x"});
    EXPECT_EQ(parser.captures.value(0), captured);
}

TEST(ParseLoopRow, AnUnknownCaptureTimeIsNow)
{
    const QDateTime now(QDate(2025, 1, 2), QTime(3, 4));
    // The row's capture time is a default QDateTime, so the frame takes Clock's now, fixed here to
    // a known value.
    Clock::setFixed(now);
    SetParser parser(ParsedLine::skipped());
    handleRow(parser, {1, "line", "041", {}}, siteWith(true));
    Clock::reset();
    EXPECT_EQ(parser.captures.value(0), now);
}

TEST(ParseLoopRow, RejectedTextIsTheModelsOrTheLineCutTo250)
{
    const QString longLine = QString(300, 'x') + "\r\r\n";
    struct Row {
        ParsedLine parsed;
        QString expected;
    };
    // With no text from the model, the stored text is the line without its CR CR LF, cut to 250
    // x's. A short model text is kept as given, and a 260-character one is cut to 250.
    for (const Row& row : {Row{ParsedLine::rejected(), QString(250, 'x')},
                           Row{ParsedLine::rejected("cut 0.00"), QString("cut 0.00")},
                           Row{ParsedLine::rejected(QString(260, 'y')), QString(250, 'y')}}) {
        SetParser parser(row.parsed);
        const RowResult result = handleRow(parser, {1, longLine, "041", {}}, siteWith(true));
        EXPECT_EQ(int(result.kind), int(RowResult::Kind::Rejected));
        EXPECT_EQ(result.rejectedText, row.expected);
    }
}

TEST(ParseLoopRow, UnansweredCallsTakeDefaultsOrAreRejected)
{
    SetParser keep(ParsedLine::call(unansweredWithGaps()));
    const RowResult kept = handleRow(keep, {1, "line", "041", {}}, siteWith(true));
    ASSERT_EQ(int(kept.kind), int(RowResult::Kind::Call));
    // The blank fields take zero-form defaults such as date "00/00/0000" and time "00:00".
    // NumRings " 000" is trimmed to "000", Trunk becomes "0", Account stays empty, and Site comes
    // from the row.
    const CallRecord expected{"00/00/0000", "00:00", "00:00:00", "0000", "000", "0000", "0", 0, 0, 0, 0, 0, "0", "",
                              "041"};
    EXPECT_EQ(kept.record, expected);

    SetParser reject(ParsedLine::call(unansweredWithGaps()));
    // With lost calls off, the row is rejected with its line minus the CR LF.
    const RowResult rejected = handleRow(reject, {1, "line\r\n", "041", {}}, siteWith(false));
    EXPECT_EQ(int(rejected.kind), int(RowResult::Kind::Rejected));
    EXPECT_EQ(rejected.rejectedText, "line");

    ParsedLine exempt = ParsedLine::call(unansweredWithGaps());
    // With unansweredRule off, the call is exempt from that check and is stored even with lost
    // calls off.
    exempt.unansweredRule = false;
    SetParser model(exempt);
    EXPECT_EQ(int(handleRow(model, {1, "line", "041", {}}, siteWith(false)).kind), int(RowResult::Kind::Call));
}

TEST(ParseLoopRow, ColumnRules)
{
    ParsedCall fields;
    fields.Extension = "201 ";
    fields.NumRings = " 004 ";
    fields.OrigNum = "  ";
    fields.DestNum = " ";
    fields.Dialled = " 0113 ";
    fields.Forward = true;
    SetParser parser(ParsedLine::call(fields));
    // NumRings and Dialled are trimmed. The blank OrigNum takes Extension untrimmed, giving "201
    // ". The blank DestNum takes the trimmed Dialled "0113", the empty Trunk becomes "0", and
    // Forward true is stored as 1. Site comes from the row ("007"), not from the settings' "041".
    const RowResult result = handleRow(parser, {1, "line", "007", {}}, siteWith(true));
    EXPECT_EQ(result.record.NumRings, "004");
    EXPECT_EQ(result.record.OrigNum, "201 "); // the Extension field as it stands
    EXPECT_EQ(result.record.DestNum, "0113");
    EXPECT_EQ(result.record.Trunk, "0");
    EXPECT_EQ(result.record.Forward, 1);
    EXPECT_EQ(result.record.Site, "007");

    ParsedLine incoming = ParsedLine::call(fields);
    // With origNumFallback off, the blank OrigNum is stored as an empty string.
    incoming.origNumFallback = false;
    SetParser noFallback(incoming);
    EXPECT_EQ(handleRow(noFallback, {1, "line", "007", {}}, siteWith(true)).record.OrigNum, "");
}

TEST(ParseLoopRow, ValuesTooLongForTheirColumnMakeTheLineUnreadable)
{
    ParsedCall fields;
    fields.Account = QString(256, '1');
    SetParser parser(ParsedLine::call(fields));
    // A 256-character Account is too long for its column, so the whole row is rejected with the
    // line as its text.
    const RowResult result = handleRow(parser, {1, "line", "041", {}}, siteWith(true));
    EXPECT_EQ(int(result.kind), int(RowResult::Kind::Rejected));
    EXPECT_EQ(result.rejectedText, "line");
}

TEST(LineRules, DateInCaptureYear)
{
    struct Row {
        const char* month;
        const char* day;
        QDate captured;
        const char* expected;
    };
    // A month and day later than the capture date belong to the year before: 25/07 captured on 24
    // July 2025 gives 2024, and 31/12 captured on 1 January 2026 gives 2025. The capture day
    // itself counts as the capture year. Non-numeric parts pass through unchanged, with the
    // capture year added.
    for (const Row& row : {Row{"12", "31", QDate(2026, 1, 1), "31/12/2025"},
                           Row{"01", "01", QDate(2026, 1, 1), "01/01/2026"},
                           Row{"07", "24", QDate(2025, 7, 24), "24/07/2025"},
                           Row{"07", "25", QDate(2025, 7, 24), "25/07/2024"},
                           Row{"08", "01", QDate(2025, 7, 31), "01/08/2024"},
                           Row{"ab", "cd", QDate(2025, 7, 31), "cd/ab/2025"}}) {
        EXPECT_EQ(LineRules::dateInCaptureYear(row.month, row.day, QDateTime(row.captured, QTime(0, 1))),
                  row.expected)
            << row.month << "/" << row.day;
    }
}

} // namespace
