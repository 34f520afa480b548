/*
 * Tests CsvLine::read, which splits a text line at blanks or commas and uses a CsvColumns map to
 * place its fields into fifteen values, filling and formatting them by the rules below. A line can
 * also come back Rejected, with a reason and its fields rejoined, or Blank. Separately, the tests
 * check how CsvLine::lines cuts raw bytes into lines and how much of them wholeLinesLength counts
 * as complete lines.
 */
#include "loaders/importer/CsvLine.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace Importer;

namespace {

// A map from "Date=1 Time=2 ...": the keys not named are 0.
CsvColumns mapOf(const QString& text)
{
    CsvColumns columns;
    // Each pair is "Name=number", and the name is looked up in keyNames, so it must match a key
    // name exactly.
    for (const QString& pair : text.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(u'=');
        columns.setColumn(CsvColumns::Key(CsvColumns::keyNames().indexOf(parts.at(0))), parts.at(1).toInt());
    }
    return columns;
}

// Each value is turned into text, so an empty value shows as nothing between two bars.
QString joined(const QVariantList& values)
{
    QStringList texts;
    for (const QVariant& value : values)
        texts.append(value.toString());
    return texts.join(u'|');
}

const QString Basic = QStringLiteral("Date=1 Time=2 Duration=3");
// The twelve values that the columns after Duration get when none of them is mapped, from
// Extension to Site in key order.
const QString Rest = QStringLiteral("0000|000|00000000000|00000000000|0|0|0|0|0|0|0000|001");

struct Row {
    QString map;
    QString line;
    QString values; // the fifteen column values joined by "|"
};

// Traces: an ISO date and a time with seconds come out as day/month/year and hours:minutes, while
// "9:30" is kept as it is. Extension "123456" is cut to "1234", and NumRings "5" is padded to
// "005". An empty OrigNum takes the Extension. A mapped field that is empty gives "" for NumRings,
// Trunk and Account, but "001" for Site. Speedcall "2.5" becomes "2".
TEST(ImporterCsvLine, CallsTakeTheirFieldsByTheMapAndTheRules)
{
    const Row rows[] = {
        {Basic, "17/05/2024 09:30 00:02:10", "17/05/2024|09:30|00:02:10|" + Rest},
        {Basic, "2024-05-17,09:30:45,00:02:10", "17/05/2024|09:30|00:02:10|" + Rest},
        {Basic, "17/05/2024,9:30,00:02:10", "17/05/2024|9:30|00:02:10|" + Rest},
        // Two separators in a row make an empty field that counts.
        {"Date=1 Time=3 Duration=4", "17/05/2024 ,09:30  00:02:10", "17/05/2024|09:30||" + Rest},
        {"Date=1 Time=2 Duration=4", "17/05/2024 09:30  00:02:10", "17/05/2024|09:30|00:02:10|" + Rest},
        {Basic + " Extension=4 NumRings=5 OrigNum=6 DestNum=7", "17/05/2024 09:30 00:02:10 123456 5 0161 999",
         "17/05/2024|09:30|00:02:10|1234|005|0161|999|0|0|0|0|0|0|0000|001"},
        {Basic + " NumRings=4 OrigNum=5 Extension=6", "17/05/2024 09:30 00:02:10 12,,201",
         "17/05/2024|09:30|00:02:10|201|012|201|00000000000|0|0|0|0|0|0|0000|001"},
        {Basic + " NumRings=4", "17/05/2024 09:30 00:02:10 ", "17/05/2024|09:30|00:02:10|0000||00000000000|00000000000|0|0|0|0|0|0|0000|001"},
        {Basic + " Internal=4 Error=5 Supervision=6 Speedcall=7 Forward=8 Trunk=9 Account=10 Site=11",
         "17/05/2024 09:30 00:02:10 1 0 -3 32767 2.5 T12 4711 007",
         "17/05/2024|09:30|00:02:10|0000|000|00000000000|00000000000|1|0|-3|32767|2|T12|4711|007"},
        {Basic + " Trunk=4 Account=5 Site=6", "17/05/2024 09:30 00:02:10 ,,", "17/05/2024|09:30|00:02:10|0000|000|"
                                                                              "00000000000|00000000000|0|0|0|0|0|||001"},
    };
    for (const Row& row : rows) {
        const CsvLine line = CsvLine::read(row.line, mapOf(row.map));
        ASSERT_EQ(line.kind, CsvLine::Kind::Call) << row.line.toStdString() << ": " << line.why.toStdString();
        EXPECT_EQ(joined(line.values).toStdString(), row.values.toStdString()) << row.line.toStdString();
    }
}

// Rejected when a mapped Extension is missing, Internal is not a number, Error is empty, Forward
// is 40000 (32767 passes above), there is no Date, or DestNum is 256 digits long. splitText
// rejoins the fields with commas and keeps the empty ones.
TEST(ImporterCsvLine, LinesThatGiveNoCallAreRejectedAsSplit)
{
    const Row rows[] = {
        {Basic + " Extension=4", "17/05/2024 09:30 00:02:10", "17/05/2024,09:30,00:02:10"},
        {Basic + " Internal=4", "17/05/2024 09:30 00:02:10 x", "17/05/2024,09:30,00:02:10,x"},
        {Basic + " Error=4", "17/05/2024 09:30 00:02:10 ,", "17/05/2024,09:30,00:02:10,,"},
        {Basic + " Forward=4", "17/05/2024 09:30 00:02:10 40000", "17/05/2024,09:30,00:02:10,40000"},
        {Basic, "01/01/2000 00:00 00:00:00", "01/01/2000,00:00,00:00:00"},
        {"Time=1 Duration=2", "00:00:59 00:00:00 a b", "00:00:59,00:00:00,a,b"},
        {Basic + " DestNum=4", "17/05/2024 09:30 00:02:10 " + QString(256, u'9'),
         "17/05/2024,09:30,00:02:10," + QString(256, u'9')},
    };
    for (const Row& row : rows) {
        const CsvLine line = CsvLine::read(row.line, mapOf(row.map));
        EXPECT_EQ(line.kind, CsvLine::Kind::Rejected) << row.line.toStdString();
        EXPECT_EQ(line.splitText.toStdString(), row.values.toStdString());
        EXPECT_FALSE(line.why.isEmpty());
        EXPECT_TRUE(line.values.isEmpty());
    }
}

// Empty text, blanks alone, a blank with a CR, and a lone tab all count as blank.
TEST(ImporterCsvLine, BlankLinesAreSkipped)
{
    for (const QString& text : {QString(), QStringLiteral("   "), QStringLiteral(" \r"), QStringLiteral("\t")})
        EXPECT_EQ(CsvLine::read(text, mapOf(Basic)).kind, CsvLine::Kind::Blank);
}

// A file's bytes cut into lines as the collector frames records.
TEST(ImporterCsvLine, LinesEndAtLfCrLfOrALoneCrAndNulsAreDropped)
{
    // whole is the count of bytes up to the end of the last complete line.
    struct Split {
        QByteArray bytes;
        QStringList lines;
        qsizetype whole;
    };
    // "a\r\r\nb": the lone CR ends an empty line before the CRLF, and whole is 4 because "b" has
    // no ending. In the NUL row the literal is split so that "\0" cannot run into the next digit
    // as an octal escape. The NULs are dropped, and whole is 7 because the trailing NUL comes
    // after the last line ending. Byte 0xE9 is read as Latin-1.
    const Split rows[] = {
        {"a\r\nb\r\n", {"a", "b"}, 6},
        {"a\rb\rc\r", {"a", "b", "c"}, 6},
        {"a\nb\rc", {"a", "b", "c"}, 4},
        {"a\r\r\nb", {"a", "", "b"}, 4},
        {QByteArray("1\0"
                    "2 3\r\n\0",
                    8),
         {"12 3"},
         7},
        {"no end", {"no end"}, 0},
        {"caf\xe9\r\n", {QStringLiteral("caf\u00e9")}, 6},
        {"", {}, 0},
    };
    for (const Split& row : rows) {
        EXPECT_EQ(CsvLine::lines(row.bytes), row.lines) << row.bytes.toPercentEncoding().constData();
        EXPECT_EQ(CsvLine::wholeLinesLength(row.bytes), row.whole) << row.bytes.toPercentEncoding().constData();
    }
}

} // namespace
