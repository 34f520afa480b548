/*
 * Checks how backup lines are read back into rows. Each case feeds lines one at a time to
 * Backup::RestoreReader, calls finish() at the end to flush anything still open, and turns every
 * outcome into one short string with describe() so whole runs can be compared as lists. A table of
 * single-line and multi-line cases drives one parameterised test. The other tests cover choosing
 * groups, the line and character caps on an open value, overlong lines, and how bindValues turns
 * text into typed binds for tblphonedata.
 */
#include "reports/backup/RestoreParser.h"

#include <gtest/gtest.h>

using namespace Reports;

// Reading backup lines back into rows: the writer's strict form, values over
// two lines, older files without doubling, and lines that are refused.
namespace {

using Backup::ReadOutcome;
using Kind = ReadOutcome::Kind;

// Each prefix is the exact statement head up to the opening bracket, and the cases append the
// values. The head must match exactly: the same table with its columns in another order is
// refused.
const QString Ext = QStringLiteral("INSERT INTO tblextensions(ExtensionNo,Name) VALUES (");
const QString Raw = QStringLiteral("INSERT INTO tblrawdata(Data,SiteID) VALUES (");
const QString Calls = QStringLiteral(
    "INSERT INTO tblphonedata(Date,Time,Duration,Extension,NumRings,OrigNum,DestNum,Internal,Error,Supervision,"
    "Speedcall,Forward,Trunk,Account,Site) VALUES (");
const QString Site = QStringLiteral(
    "INSERT INTO tblsite(ID,Name,Email,Addy1,Addy2,Addy3,Addy4,Postcode,Area,VM,SwitchIP,SwitchPort,SwitchMapping,"
    "SystemCode) VALUES (");
const QString PhoneSystem = QStringLiteral(
    "INSERT INTO tblphonesystem(SystemID,Manafacturer,Model,IP,Port,Username,Password,VMNumber) VALUES (");

// One outcome as a line of text: "S tblextensions 2001|Reception", "R <reason part>", "-" for skipped.
QString describe(const ReadOutcome& o)
{
    // A statement shows the line it began on, not the line it ended on. So after a site value
    // spread over two lines, the next statement reports @3.
    switch (o.kind) {
    case Kind::Skipped: return QStringLiteral("-");
    case Kind::Refused: return QStringLiteral("R ") + o.reason;
    case Kind::Statement:
        return QStringLiteral("S %1 %2 @%3").arg(o.statement.table->name, o.statement.values.join('|')).arg(o.line);
    }
    // Reached only for a kind outside the three cases above, and gives an empty string.
    return {};
}

// A statement spread over several lines gives one outcome, so the result can be shorter than the
// input. When a value is never closed, its first line is refused and the lines after it are read
// again and get their own outcomes.
QStringList readAll(const QStringList& lines, const Backup::Groups& groups)
{
    Backup::RestoreReader reader(groups);
    QStringList out;
    for (const QString& line : lines) {
        for (const ReadOutcome& o : reader.feed(line))
            out.append(describe(o));
    }
    for (const ReadOutcome& o : reader.finish())
        out.append(describe(o));
    return out;
}

// CallValues is the written form, with the apostrophe doubled and Account empty. CallRow is what
// the reader must give back: one apostrophe, and nothing between the bars for the empty value.
const QString CallValues = QStringLiteral(
    "'05/03/2024','09:15','00:01:02','2001','003','O''Neill','01134960000','0','0','1','0','0','T01','','001')");
const QString CallRow = QStringLiteral(
    "05/03/2024|09:15|00:01:02|2001|003|O'Neill|01134960000|0|0|1|0|0|T01||001");

struct ReaderCase {
    const char* name;
    QStringList lines;
    QStringList expected; // outcomes, in order; a refusal is matched by its start
};

class RestoreReaderCases : public ::testing::TestWithParam<ReaderCase> { };

TEST_P(RestoreReaderCases, ReadsAsExpected)
{
    const ReaderCase& c = GetParam();
    const QStringList got = readAll(c.lines, Backup::Groups::all());
    // The sizes are compared first so the indexed loop stays in range, and the joined list shows
    // every outcome if they differ.
    ASSERT_EQ(got.size(), c.expected.size()) << got.join("\n").toStdString();
    for (int i = 0; i < got.size(); ++i) {
        // An expected refusal holds only the start of its reason, so it is matched by prefix.
        // Every other outcome must match in full.
        if (c.expected.at(i).startsWith("R "))
            EXPECT_TRUE(got.at(i).startsWith(c.expected.at(i))) << got.at(i).toStdString();
        else
            EXPECT_EQ(got.at(i).toStdString(), c.expected.at(i).toStdString());
    }
}

// Lines joined inside a value are rejoined with CR LF. The legacy cases show how undoubled
// apostrophes are read: an apostrophe that is not followed by a comma, a bracket or blanks stays
// in the text. Once an undoubled one is present, doubled pairs are kept as written. Text after the
// closing bracket is refused, but the same text inside a quoted value is plain data. Each case
// name becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Lines, RestoreReaderCases,
    ::testing::Values(
        ReaderCase{"Strict", {Ext + "'2001','Reception')"}, {"S tblextensions 2001|Reception @1"}},
        ReaderCase{"DoubledApostrophes", {Ext + "'2001','O''Neill '''' x')"}, {"S tblextensions 2001|O'Neill '' x @1"}},
        ReaderCase{"BlanksAroundCommasAndAfter", {Ext + "'2001' ,  'Reception')   "}, {"S tblextensions 2001|Reception @1"}},
        ReaderCase{"BackslashesAndCommasStay", {Ext + "'2001','C:\\a\\\\b, c)')"}, {"S tblextensions 2001|C:\\a\\\\b, c) @1"}},
        ReaderCase{"CallLine", {Calls + CallValues}, {"S tblphonedata " + CallRow + " @1"}},
        ReaderCase{"CallLineWithBlanksBeforeSite",
                   {Calls + "'05/03/2024','09:15','00:01:02','2001','003','x','y','0','0','1','0','0','T01','',     '001')"},
                   {"S tblphonedata 05/03/2024|09:15|00:01:02|2001|003|x|y|0|0|1|0|0|T01||001 @1"}},
        ReaderCase{"PhoneSystemLine", {PhoneSystem + "'1','Maker','M','10.0.0.1','1752','u','p''w','8000')"}, {"S tblphonesystem 1|Maker|M|10.0.0.1|1752|u|p'w|8000 @1"}},
        ReaderCase{"ValueOverTwoLines",
                   {Site + "'3','Head office','a@b.c','1 King''s Road", "Leeds','','','','LS1','0113','','','','','1')",
                    Ext + "'2001','Reception')"},
                   {"S tblsite 3|Head office|a@b.c|1 King's Road\r\nLeeds||||LS1|0113|||||1 @1",
                    "S tblextensions 2001|Reception @3"}},
        ReaderCase{"ValueOverThreeLinesWithABlankOne",
                   {Raw + "'first", "", "INSERT INTO tblusers is text here','001')"},
                   {"S tblrawdata first\r\n\r\nINSERT INTO tblusers is text here|001 @1"}},
        ReaderCase{"LegacyApostropheUndoubled", {Ext + "'2001','O'Neill')"}, {"S tblextensions 2001|O'Neill @1"}},
        ReaderCase{"LegacyApostropheAtValueEnd",
                   {Ext + "'2001','Sites'')", Ext + "'2002','Reception')"},
                   {"S tblextensions 2001|Sites' @1", "S tblextensions 2002|Reception @2"}},
        ReaderCase{"LegacyBlanksBeforeSite",
                   {Calls + "'05/03/2024','09:15','00:01:02','2001','003','it's','y','0','0','1','0','0','T01','',   '001')"},
                   {"S tblphonedata 05/03/2024|09:15|00:01:02|2001|003|it's|y|0|0|1|0|0|T01||001 @1"}},
        ReaderCase{"LegacyDoubledStaysAsWritten", {Ext + "'2001','it''s O'Neill')"}, {"S tblextensions 2001|it''s O'Neill @1"}},
        ReaderCase{"InjectionRefused",
                   {Ext + "'2001','x'); DROP TABLE tblusers; --", Ext + "'2002','Reception')"},
                   {"R text after the statement", "S tblextensions 2002|Reception @2"}},
        ReaderCase{"InjectionInsideAValueIsData", {Ext + "'2001','''); DROP TABLE tblusers; --')"}, {"S tblextensions 2001|'); DROP TABLE tblusers; -- @1"}},
        ReaderCase{"ExtraColumn", {Ext + "'2001','Reception','x')"}, {"R 3 values for the 2 columns"}},
        ReaderCase{"TooFewValues", {Ext + "'2001')"}, {"R 1 values for the 2 columns"}},
        ReaderCase{"TextAfterTheBracket", {Ext + "'2001','Reception') x"}, {"R text after the statement"}},
        ReaderCase{"UnquotedValue", {Ext + "2001,'Reception')"}, {"R a value is not enclosed"}},
        ReaderCase{"OtherColumnList", {"INSERT INTO tblextensions(Name,ExtensionNo) VALUES ('a','1')"}, {"R not a statement the backup writes"}},
        ReaderCase{"OtherTableOfTheRoute", {"INSERT INTO tblusergroups(GroupID) VALUES ('1')"}, {"R not a statement the backup writes"}},
        ReaderCase{"ValueNeverClosed", {Ext + "'2001','Recep", "tion"}, {"R a quoted value is not closed", "-"}},
        ReaderCase{"LowerCaseSkipped", {"insert into tblextensions(ExtensionNo,Name) VALUES ('1','a')"}, {"-"}},
        ReaderCase{"LeadingBlankSkipped", {" " + Ext + "'1','a')"}, {"-"}},
        ReaderCase{"ShortAndBlankLinesSkipped", {"INSERT INTO tblus", "", "   ", "DELETE FROM tblusers"}, {"-", "-", "-", "-"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Of the three flags, the first chooses call data together with the telephone system, the second
// chooses raw data, and the third chooses extensions, sites and users. A line outside the chosen
// groups is skipped, not refused.
TEST(RestoreReader, OnlyTheChosenGroupsAreRead)
{
    // The site line holds CR LF inside a single line, and it still counts as one statement.
    const QStringList lines = {Calls + CallValues, Raw + "'ABC','001')",
                               PhoneSystem + "'1','M','M','','','','','')", Ext + "'1','a')",
                               Site + "'3','a\r\nb','','','','','','','','','','','','1')",
                               "INSERT INTO tblusers(UserID,Username,Password,Email,AccessType,GroupID) VALUES "
                               "('1','a','b','c','d','0')"};
    const struct {
        Backup::Groups groups;
        QString read; // which lines are statements, as "1"/"0"
    } cases[] = {
        {{true, false, false}, "101000"}, // the telephone system goes with the call data
        {{false, true, false}, "010000"},
        {{false, false, true}, "000111"},
        {{false, false, false}, "000000"},
    };
    for (const auto& c : cases) {
        QString read;
        for (const QString& outcome : readAll(lines, c.groups))
            read += outcome.startsWith("S ") ? '1' : '0';
        EXPECT_EQ(read, c.read);
    }
}

// Lines that continue an open value belong to it even when the group is not chosen. Here two lines
// give a single skipped outcome, and the second line is never taken as a call statement.
TEST(RestoreReader, AnUnchosenValueOverTwoLinesIsSkippedWhole)
{
    // The second line begins like a call line, but it is part of a site's value.
    const QStringList got = readAll({Site + "'3','a", Calls + "x','','','','','','','','','','','','1')"},
                                    {true, false, false});
    EXPECT_EQ(got, QStringList({"-"}));
}

// A value left open ends at the cap of lines or characters: its first line
// is refused and the lines after it are read again from the next.
TEST(RestoreReader, AnOpenValueEndsAtItsCap)
{
    // The first case adds MaxStatementLines - 1 filler lines, which with the open line reach the
    // line cap. In the second case each 100000-character filler is counted as 100002, allowing two
    // for the CR LF it is joined with, and one line more than MaxStatementChars / 100002 is enough
    // to pass the character cap.
    const struct {
        const char* name;
        QString filler;  // each line after the open one
        qsizetype lines; // the lines it takes to reach the cap
    } cases[] = {
        {"lines", QStringLiteral("more text"), Backup::MaxStatementLines - 1},
        {"characters", QString(100000, 'y'), Backup::MaxStatementChars / 100002 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList lines{Ext + "'2001','never closed"};
        for (qsizetype i = 0; i < c.lines; ++i)
            lines << c.filler;
        lines << Ext + "'2002','Reception')";
        const QStringList got = readAll(lines, Backup::Groups::all());
        // There is one outcome per line: the refused open line, each filler read again as a
        // non-statement, and the closing statement numbered at its own line.
        ASSERT_EQ(got.size(), lines.size());
        EXPECT_TRUE(got.first().startsWith("R a quoted value is not closed")) << got.first().toStdString();
        EXPECT_EQ(got.last(), QString("S tblextensions 2002|Reception @%1").arg(lines.size()));
    }
}

// A line too long to read ends an open value and is refused in its group.
TEST(RestoreReader, ALineTooLongIsRefusedWithItsNumber)
{
    Backup::RestoreReader reader(Backup::Groups::all());
    EXPECT_TRUE(reader.feed(Site + "'3','x','a@b.c','1 King''s Road").isEmpty());
    const QList<ReadOutcome> got = reader.feedTooLong(Raw + "'xxxxxxxx");
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got.at(0).line, 1);
    EXPECT_EQ(got.at(0).reason, "a quoted value is not closed");
    EXPECT_EQ(got.at(1).kind, Kind::Refused);
    EXPECT_EQ(got.at(1).line, 2);
    EXPECT_EQ(got.at(1).route, Backup::Route::RawData);
    EXPECT_TRUE(got.at(1).reason.startsWith("the line is longer than any row")) << got.at(1).reason.toStdString();
    const QList<ReadOutcome> skipped = Backup::RestoreReader({true, false, false}).feedTooLong(Raw + "'x");
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_EQ(skipped.first().kind, Kind::Skipped);
}

// Columns 7 and 9 (Internal, Supervision) bind as 64-bit integers. Account at 13 stays an empty
// string and is not null, while an empty Error at 8 binds as null.
TEST(RestoreValues, NumbersAndNulls)
{
    const Backup::Table& calls = *Backup::table("tblphonedata");
    QStringList values = CallRow.split('|');
    QVariantList binds;
    QString why;
    ASSERT_TRUE(Backup::bindValues({&calls, values}, &binds, &why));
    EXPECT_EQ(binds.at(7).typeId(), QMetaType::LongLong);
    EXPECT_EQ(binds.at(9).toLongLong(), 1);
    EXPECT_EQ(binds.at(13).typeId(), QMetaType::QString); // an empty text stays text
    EXPECT_FALSE(binds.at(13).isNull());

    values[8] = "";
    ASSERT_TRUE(Backup::bindValues({&calls, values}, &binds, &why));
    EXPECT_TRUE(binds.at(8).isNull());

    // A letter, a fraction, trailing SQL and a 20-digit value beyond the 64-bit range are all
    // refused, and the reason names the Error column.
    for (const char* bad : {"x", "1.5", "1; DROP", "99999999999999999999"}) {
        values[8] = bad;
        EXPECT_FALSE(Backup::bindValues({&calls, values}, &binds, &why)) << bad;
        EXPECT_TRUE(why.startsWith("Error is not a whole number")) << why.toStdString();
    }
}

} // namespace
