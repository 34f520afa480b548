/*
 * Checks the archive helpers of ArchiveCalls that need no database: the test of whether a call
 * date falls in the chosen period, the input checks that give no message, the messages for a
 * period that cannot be right, the lists of months, the file the Browse choice becomes, and the
 * text of each file line. Each parameterised suite has four parts: a case struct, a PrintTo
 * overload that names the case by its description, a TestWithParam fixture and an instantiation
 * over a table of cases.
 */
#include "reports/backup/ArchiveCalls.h"

#include <gtest/gtest.h>

using namespace Reports;

// The archive's rules without a database: the period test, the silent input
// checks, the month lists and what Browse makes of the dialog's file name.
namespace {

using Kind = ArchivePeriod::Kind;

// One row of the period test: the date is the call's dd/MM/yyyy text, and selected is what
// isInPeriod must answer.
struct PeriodCase {
    const char* what;
    ArchivePeriod period;
    const char* date;
    bool selected;
};

// Sets only the year text of an EntireYear period and leaves both month boxes empty.
ArchivePeriod year(const char* text)
{
    return {Kind::EntireYear, QString::fromLatin1(text), {}, {}};
}
// Takes both months as MM/yyyy and leaves the year text empty.
ArchivePeriod months(const char* first, const char* last)
{
    return {Kind::SelectedMonths, {}, QString::fromLatin1(first), QString::fromLatin1(last)};
}

// The year cases show that only the date's tail is matched, so "14/03/2006 " and "14/03/06" both
// fail. The cases over the new year show that months are ordered by year and then by month:
// 11/2005 to 02/2006 takes December and January, but not 15/11/2006. A reversed range or a default
// period selects no date.
const PeriodCase PeriodCases[] = {
    {"year: a call of the year", year("2006"), "14/03/2006", true},
    {"year: first day", year("2006"), "01/01/2006", true},
    {"year: last day", year("2006"), "31/12/2006", true},
    {"year: the year before", year("2006"), "31/12/2005", false},
    {"year: the year after", year("2006"), "01/01/2007", false},
    {"year: empty date stays", year("2006"), "", false},
    {"year: the last four characters, a trailing blank included", year("2006"), "14/03/2006 ", false},
    {"year: a two-digit year", year("2006"), "14/03/06", false},
    {"across the year: November", months("11/2005", "02/2006"), "05/11/2005", true},
    {"across the year: December", months("11/2005", "02/2006"), "31/12/2005", true},
    {"across the year: January", months("11/2005", "02/2006"), "01/01/2006", true},
    {"across the year: February", months("11/2005", "02/2006"), "28/02/2006", true},
    {"across the year: October before", months("11/2005", "02/2006"), "31/10/2005", false},
    {"across the year: March after", months("11/2005", "02/2006"), "01/03/2006", false},
    {"across the year: same month of another year", months("11/2005", "02/2006"), "15/11/2006", false},
    {"across the year: February a year earlier", months("11/2005", "02/2006"), "15/02/2005", false},
    {"reversed range selects nothing: March", months("03/2006", "01/2006"), "15/03/2006", false},
    {"reversed range selects nothing: February", months("03/2006", "01/2006"), "15/02/2006", false},
    {"reversed range selects nothing: January", months("03/2006", "01/2006"), "15/01/2006", false},
    {"one month: inside", months("07/2010", "07/2010"), "09/07/2010", true},
    {"one month: the month before", months("07/2010", "07/2010"), "30/06/2010", false},
    {"one month: the month after", months("07/2010", "07/2010"), "01/08/2010", false},
    {"months: empty date stays", months("01/2002", "12/2031"), "", false},
    {"no period selects nothing", ArchivePeriod{}, "14/03/2006", false},
};

// gtest finds this overload by argument-dependent lookup and prints the case's description instead
// of its raw bytes.
void PrintTo(const PeriodCase& c, std::ostream* out)
{
    *out << c.what;
}

class PeriodTest : public ::testing::TestWithParam<PeriodCase> { };

TEST_P(PeriodTest, SelectsTheCallsOfThePeriod)
{
    const PeriodCase& c = GetParam();
    EXPECT_EQ(ArchiveCalls::isInPeriod(QString::fromLatin1(c.date), c.period), c.selected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, PeriodTest, ::testing::ValuesIn(PeriodCases));

// passes is what inputsPass must return for these choices.
struct InputCase {
    const char* what;
    ArchiveChoices choices;
    bool passes;
};

// The name and location default to empty, which is all a ToDatabase choice needs.
ArchiveChoices choices(ArchivePeriod period, ArchiveDestination destination, const char* name = "",
                       const char* location = "")
{
    return {std::move(period), destination, QString::fromLatin1(name), QString::fromLatin1(location)};
}

// A file destination needs both a name and a location. Selected months need both boxes filled. A
// default period or the None destination never passes.
const InputCase InputCases[] = {
    {"year to the database", choices(year("2006"), ArchiveDestination::ToDatabase), true},
    {"months to a file", choices(months("01/2006", "02/2006"), ArchiveDestination::ToFile, "Jan06", "/a/Jan06.ovf"), true},
    {"file without a name", choices(year("2006"), ArchiveDestination::ToFile, "", "/a/.ovf"), false},
    {"file without a location", choices(year("2006"), ArchiveDestination::ToFile, "Jan06", ""), false},
    {"no period", choices(ArchivePeriod{}, ArchiveDestination::ToDatabase), false},
    {"no first month", choices(months("", "02/2006"), ArchiveDestination::ToDatabase), false},
    {"no last month", choices(months("01/2006", ""), ArchiveDestination::ToDatabase), false},
    {"no destination", choices(year("2006"), ArchiveDestination::None), false},
};

void PrintTo(const InputCase& c, std::ostream* out)
{
    *out << c.what;
}

class InputTest : public ::testing::TestWithParam<InputCase> { };

TEST_P(InputTest, ChecksTheChoicesSilently)
{
    EXPECT_EQ(ArchiveCalls::inputsPass(GetParam().choices), GetParam().passes) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Cases, InputTest, ::testing::ValuesIn(InputCases));

// A default QString here means periodFault must return an empty string.
struct FaultCase {
    const char* what;
    ArchivePeriod period;
    QString fault; // empty: the period can be right
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.what;
}

class PeriodFault : public ::testing::TestWithParam<FaultCase> { };

// A year is four digits and a range of months does not end before it starts;
// the message names the box.
TEST_P(PeriodFault, RefusesAPeriodThatCannotBeRight)
{
    EXPECT_EQ(ArchiveCalls::periodFault(GetParam().period), GetParam().fault) << GetParam().what;
}

// Every year message is this prefix followed by the quoted text of the box and " is not one.".
const QString YearFault = QStringLiteral("The year box of \"Entire Year\" must hold a year of four digits, i.e. 2006: ");

// The Arabic-Indic digits are refused, so only 0 to 9 count as digits. In the last case 12 is
// above 1, yet 12/2006 is still before 01/2007, so the year is compared before the month. The
// message quotes the "And" month first.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeriodFault,
    ::testing::Values(FaultCase{"a year", year("2006"), {}},
                      FaultCase{"a letter in the year", year("20x6"), YearFault + "\"20x6\" is not one."},
                      FaultCase{"three characters", year("206"), YearFault + "\"206\" is not one."},
                      FaultCase{"an empty year", year(""), YearFault + "\"\" is not one."},
                      FaultCase{"a blank in the year", year("206 "), YearFault + "\"206 \" is not one."},
                      FaultCase{"other digits than 0 to 9", {Kind::EntireYear, QStringLiteral("\u0662\u0660\u0660\u0666"), {}, {}}, YearFault + QStringLiteral("\"\u0662\u0660\u0660\u0666\" is not one.")},
                      FaultCase{"one month", months("03/2006", "03/2006"), {}},
                      FaultCase{"across the year", months("11/2005", "02/2006"), {}},
                      FaultCase{"a range ending before it starts", months("03/2006", "01/2006"),
                                "The month in the box \"And\" (01/2006) is before the month in the box \"Between:\" "
                                "(03/2006): choose a range of months that does not end before it starts."},
                      FaultCase{"a range ending a year before", months("01/2007", "12/2006"),
                                "The month in the box \"And\" (12/2006) is before the month in the box \"Between:\" "
                                "(01/2007): choose a range of months that does not end before it starts."}));

// The list holds twelve months for each year from 2002 to the later of the argument and 2020. For
// 2020 that is 19 × 12 = 228 entries, and for 2031 it is 30 × 12 = 360. Index 12 is the first
// month of the second year, 01/2003.
TEST(MonthItems, RunFromJanuary2002ToDecemberOfTheLastYear)
{
    const QStringList to2020 = ArchiveCalls::monthItems(2020);
    ASSERT_EQ(to2020.size(), 228);
    EXPECT_EQ(to2020.first(), "01/2002");
    EXPECT_EQ(to2020.at(1), "02/2002");
    EXPECT_EQ(to2020.at(12), "01/2003");
    EXPECT_EQ(to2020.last(), "12/2020");

    // Earlier years still list to 2020; later ones add their months behind.
    EXPECT_EQ(ArchiveCalls::monthItems(2008), to2020);
    const QStringList to2031 = ArchiveCalls::monthItems(2031);
    ASSERT_EQ(to2031.size(), 360);
    EXPECT_EQ(to2031.mid(0, 228), to2020);
    EXPECT_EQ(to2031.last(), "12/2031");
}

// chosen is the path from the file dialog; location and name are what archiveFile must give for
// it.
struct BrowseCase {
    const char* chosen;
    const char* location;
    const char* name;
};

void PrintTo(const BrowseCase& c, std::ostream* out)
{
    *out << '"' << c.chosen << '"';
}

class BrowseRule : public ::testing::TestWithParam<BrowseCase> { };

// The location gains ".ovf" unless the chosen path already ends in ".ovf" in lower case. The name
// is the chosen file name as typed, never with the added extension.
TEST_P(BrowseRule, AddsTheExtensionUnlessTheNameEndsExactlyInIt)
{
    const ArchiveCalls::ArchiveFile file = ArchiveCalls::archiveFile(QString::fromLatin1(GetParam().chosen));
    EXPECT_EQ(file.location, QString::fromLatin1(GetParam().location));
    EXPECT_EQ(file.name, QString::fromLatin1(GetParam().name));
}

// ".OVF" and ".ovf.txt" do not count as the extension, so they get ".ovf" added. An empty choice
// gives the location ".ovf" with an empty name.
INSTANTIATE_TEST_SUITE_P(Cases, BrowseRule,
                         ::testing::Values(BrowseCase{"/data/Jan06", "/data/Jan06.ovf", "Jan06"},
                                           BrowseCase{"/data/Jan06.ovf", "/data/Jan06.ovf", "Jan06.ovf"},
                                           BrowseCase{"/data/Jan06.OVF", "/data/Jan06.OVF.ovf", "Jan06.OVF"},
                                           BrowseCase{"/data/Jan06.ovf.txt", "/data/Jan06.ovf.txt.ovf", "Jan06.ovf.txt"},
                                           BrowseCase{"", ".ovf", ""}));

// An empty value leaves two blanks side by side, and "T 1" is written without quotes, so a blank
// inside a value cannot be told from a separator.
TEST(ArchiveLine, JoinsTheValuesBySingleBlanksUnquoted)
{
    EXPECT_EQ(ArchiveCalls::fileLine({"7", "14/03/2006", "", "T 1", "0"}), "7 14/03/2006  T 1 0");
    // The record number and the total go in as given, with no padding.
    EXPECT_EQ(ArchiveCalls::progressText(3, 250), "Processing Record 3 of 250");
}

} // namespace
