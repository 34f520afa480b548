/*
 * Checks the row building of preset reports without a database. Lookups live in memory via
 * LookupService::fromRows, and a RowContext carries the provider mode, the site's area and
 * voicemail, and the column flags. RowBuilder turns one CallFields into area, country, destination
 * and cost cells, or a whole ReportRow. RowFilters decides which calls are kept by date, time
 * window or opening hours, and TimeNo and wholeNumber parse times and whole numbers. Most cases
 * are parameter tables, each case named for the rule it pins.
 */
#include "reports/reports/PresetRows.h"

#include <gtest/gtest.h>

using namespace Reports;

// The cells of a call row and the row filters, over lookups held in memory.
namespace {

// In-memory lookup tables. CostCount lists ID 10 twice and holds the non-number "n/a" for ID 12;
// IntCodes maps 9 to an empty country.
std::shared_ptr<const LookupService> lookups()
{
    LookupRows rows;
    rows[LookupTable::Extensions] = {{"2001", "Reception"}, {"2002", ""}};
    rows[LookupTable::AddressBook] = {{"01132000000", "Head Office"}, {"07700900123", "Courier"}};
    rows[LookupTable::CommProviders] = {{"077", "Mobile"}, {"0845", "Local Rate"}, {"1", "One"}, {"1242", "Bahamas"}};
    rows[LookupTable::AreaProviders] = {{"0113", "Leeds"}, {"01", "Too Short"}, {"0", "One Char"}};
    rows[LookupTable::IntCodes] = {{"44", "GBR"}, {"441", "GGY"}, {"1", "USA/CAN"}, {"1242", "BHS"}, {"33", "FRA"}, {"351", "PRT"}, {"352", "LUX"}, {"9", ""}};
    rows[LookupTable::Costs] = {{"Default", "1.5"}, {"0800", "0"}, {"077", "0.50"}};
    rows[LookupTable::CostCount] = {{"10", "1.23"}, {"11", "1,234.56"}, {"12", "n/a"}, {"10", "9.99"}};
    return LookupService::fromRows(rows);
}

// Area prefix 0113, area name Leeds, voicemail 2999 and provider mode 2 unless given.
RowContext context(int providerMode = 2)
{
    RowContext c;
    c.providerMode = providerMode;
    c.areaPrefix = "0113";
    c.siteVoicemail = "2999";
    c.siteAreaName = QString("Leeds");
    c.lookups = lookups();
    return c;
}

// An external call from extension 2001 on 01/02/2024 at 10:00 lasting 61 seconds, unless Internal
// is passed.
CallFields call(const QString& destNum, const QString& internal = "0")
{
    CallFields f;
    f.ID = "1";
    f.Date = "01/02/2024";
    f.Time = "10:00";
    f.Duration = "00:01:01";
    f.Extension = "2001";
    f.OrigNum = "2001";
    f.DestNum = destNum;
    f.Internal = internal;
    f.Forward = "0";
    return f;
}

struct AreaCase {
    const char* name;
    int providerMode;
    QString number;
    ReportCell expected;
};

class AreaCell : public ::testing::TestWithParam<AreaCase> { };

TEST_P(AreaCell, ByNumberLength)
{
    RowContext c = context(GetParam().providerMode);
    c.flags.DestNum = true;
    // A long voicemail number, so the voicemail case can be told apart from a short-number case.
    c.siteVoicemail = "07999123456";
    const RowBuilder builder(c);
    EXPECT_EQ(builder.areaCell(call(GetParam().number)), GetParam().expected);
}

// Traced examples: "08451234567" has both 0845 and shorter codes to try and takes 0845, giving
// Local Rate. "12121234567" fails 1242 and falls to "1", giving One. In mode 1, "0200000000" finds
// only the one-character code "0" and stays blank. A % is matched as a literal character, not as a
// wildcard.
INSTANTIATE_TEST_SUITE_P(
    Cases, AreaCell,
    ::testing::Values(AreaCase{"FourCharacters", 2, "2001", ReportCell::blank()},
                      AreaCase{"FourWithBlanks", 2, " 201 ", ReportCell::blank()},
                      AreaCase{"SixIsTheSiteArea", 2, "200000", ReportCell::value("Leeds")},
                      AreaCase{"AddressBook", 2, "01132000000", ReportCell::value("Head Office")},
                      AreaCase{"LongestCarrierCode", 2, "08451234567", ReportCell::value("Local Rate")},
                      AreaCase{"LongestNotLastLeft", 2, "12121234567", ReportCell::value("One")},
                      AreaCase{"NoCode", 2, "09123456789", ReportCell::blank()},
                      AreaCase{"VoicemailWhenNoCode", 2, "07999123456", ReportCell::value("Voicemail")},
                      AreaCase{"AreaCodesNeedTwoCharacters", 1, "0200000000", ReportCell::blank()},
                      AreaCase{"TwoCharacterAreaCode", 1, "0100000000", ReportCell::value("Too Short")},
                      AreaCase{"AreaCode", 1, "01131234567", ReportCell::value("Leeds")},
                      AreaCase{"WildcardsAreLiteral", 2, "07%1234567", ReportCell::blank()},
                      AreaCase{"FiveCharacters", 2, "07712", ReportCell::value("Mobile")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AreaCellVoicemail, OnlyWhenNoCodeMatches)
{
    RowContext c = context(1);
    c.flags.DestNum = true;
    c.siteVoicemail = "9999999";
    const RowBuilder builder(c);
    EXPECT_EQ(builder.areaCell(call("9999999")), ReportCell::value("Voicemail"));
    // With the DestNum column off, the origin 01131234567 is looked up and gives Leeds, though the
    // destination equals the voicemail number.
    c.flags.DestNum = false; // the origin is looked up, the voicemail test stays on DestNum
    CallFields f = call("9999999");
    f.OrigNum = "01131234567";
    EXPECT_EQ(RowBuilder(c).areaCell(f), ReportCell::value("Leeds"));
    // No origin and no voicemail match leaves the cell blank.
    f.OrigNum = std::nullopt;
    EXPECT_EQ(RowBuilder(c).areaCell(f), ReportCell::blank());
}

struct CountryCase {
    const char* name;
    QString number;
    ReportCell expected;
};

class CountryCell : public ::testing::TestWithParam<CountryCase> { };

TEST_P(CountryCell, LongestCode)
{
    EXPECT_EQ(RowBuilder(context()).countryCell(call(GetParam().number)), GetParam().expected);
}

// Numbers with a leading zero, and those of six digits or fewer, read as GBR. Among 44 and 441,
// "4411234567" takes the longer 441. Code 9 exists but has an empty country, so its cell is blank
// like an unknown code.
INSTANTIATE_TEST_SUITE_P(Cases, CountryCell,
                         ::testing::Values(CountryCase{"LeadingZero", "00331234567", ReportCell::value("GBR")},
                                           CountryCase{"SixOrFewer", "123456", ReportCell::value("GBR")},
                                           CountryCase{"GbrAmongTwoCodes", "4420123456", ReportCell::value("GBR")},
                                           CountryCase{"LongerCodeWins", "4411234567", ReportCell::value("GGY")},
                                           CountryCase{"UsaBeforeBahamas", "12121234567", ReportCell::value("USA/CAN")},
                                           CountryCase{"Bahamas", "12421234567", ReportCell::value("BHS")},
                                           CountryCase{"ThreeDigitCode", "3512345678", ReportCell::value("PRT")},
                                           CountryCase{"EmptyCountry", "9123456789", ReportCell::blank()},
                                           CountryCase{"NoCode", "8123456789", ReportCell::blank()},
                                           CountryCase{"Empty", "", ReportCell::blank()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DestinationCell, AreaPrefixBeforeShortExternalNumbers)
{
    const RowBuilder builder(context());
    // External numbers of six digits or fewer get the site prefix 0113; internal calls and
    // seven-digit numbers do not.
    EXPECT_EQ(builder.destinationCell(call("123456")), ReportCell::value("0113123456"));
    EXPECT_EQ(builder.destinationCell(call("999")), ReportCell::value("0113999"));
    EXPECT_EQ(builder.destinationCell(call("123456", "1")), ReportCell::value("123456"));
    EXPECT_EQ(builder.destinationCell(call("1234567")), ReportCell::value("1234567"));
    CallFields noFlag = call("123456");
    noFlag.Internal = QString(); // a summary row has no Internal column: external
    EXPECT_EQ(builder.destinationCell(noFlag), ReportCell::value("0113123456"));
    // A null DestNum gives a null cell, while an empty string gives a blank cell.
    CallFields null = call("");
    null.DestNum = std::nullopt;
    EXPECT_EQ(builder.destinationCell(null), ReportCell::null());
    EXPECT_EQ(builder.destinationCell(call("")), ReportCell::blank());
}

// One cost case: the cost setting, billing unit, call ID for stored costs, duration, number,
// internal flag, the expected cell (none for no cell) and the pence added.
struct CostCase {
    const char* name;
    QString costCompute;
    QString billing; // "M" per minute, "S" per second
    QString id;
    QString duration;
    QString destNum;
    QString internal;
    std::optional<ReportCell> expected;
    qint64 pence;
};

class CostCell : public ::testing::TestWithParam<CostCase> { };

TEST_P(CostCell, AmountAndTotal)
{
    const CostCase& c = GetParam();
    RowContext ctx = context();
    ctx.flags.Cost = true;
    ctx.billing = c.billing == "M" ? BillingUnit::PerMinute : BillingUnit::PerSecond;
    ctx.costCompute = [value = c.costCompute] { return value; };
    CallFields f = call(c.destNum, c.internal);
    f.ID = c.id;
    f.Duration = c.duration;
    // Starts at -1, so every case, the one with no cell too, must write its pence.
    qint64 pence = -1;
    EXPECT_EQ(RowBuilder(ctx).costCell(f, &pence), c.expected);
    EXPECT_EQ(pence, c.pence);
}

// Stored setting "1", and "" too, read tblcostcount by ID; the first of the two rows for ID 10
// gives 1.23. Computed: 61 seconds per minute bill two minutes at the Default 1.5, giving 3 pence.
// At the 077 rate of 0.50 per second, 3 s gives 1.5 and 5 s gives 2.5, both expected as 2. 359999
// s at 1.5 gives 539998.5, expected as 539998. These fit halves rounding to even.
INSTANTIATE_TEST_SUITE_P(
    Cases, CostCell,
    ::testing::Values(
        CostCase{"StoredAsStored", "1", "M", "10", "00:01:00", "0800", "0", ReportCell::amount("1.23"), 123},
        CostCase{"StoredWithGrouping", "", "M", "11", "00:01:00", "0800", "0", ReportCell::amount("1,234.56"), 123456},
        CostCase{"StoredNotANumber", "1", "M", "12", "00:01:00", "0800", "0", ReportCell::amount("n/a"), 0},
        CostCase{"NoStoredRow", "1", "M", "99", "00:01:00", "0800", "0", ReportCell::amount("0.00"), 0},
        CostCase{"InternalHasNoCell", "1", "M", "10", "00:01:00", "0800", "1", std::nullopt, 0},
        CostCase{"ComputedPerMinute", "0", "M", "1", "00:01:01", "01131234567", "0", ReportCell::amount("0.03"), 3},
        CostCase{"ComputedPerSecond", "2", "S", "1", "00:00:03", "077123", "0", ReportCell::amount("0.02"), 2},
        CostCase{"ComputedWithBlank", " 1", "S", "1", "00:00:05", "077123", "0", ReportCell::amount("0.02"), 2},
        CostCase{"UnansweredCostsNothing", "0", "M", "1", "00:00:00", "0800", "0", ReportCell::amount("0.00"), 0},
        CostCase{"MillionsGrouped", "0", "S", "1", "99:59:59", "01131234567", "0", ReportCell::amount("5,399.98"),
                 539998}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RowCells, InHeaderOrderWithNamesAndFlags)
{
    RowContext c = context(2);
    c.flags.Date = c.flags.Time = c.flags.Extension = c.flags.Name = c.flags.Duration = c.flags.Forward = true;
    c.flags.Account = c.flags.OrigNum = c.flags.DestNum = c.flags.Trunk = c.flags.Site = true;
    CallFields f = call("01131234567");
    f.Forward = "1";
    f.Account = "";
    f.Trunk = std::nullopt;
    f.Site = "001";
    qint64 pence = 0;
    const std::optional<ReportRow> row = RowBuilder(c).build(f, &pence);
    ASSERT_TRUE(row);
    // Cells follow the header order: date, time, extension, name, duration, forward, account,
    // origin, destination, trunk, site, then the country. An empty account is blank and a missing
    // trunk is null.
    const ReportRow expected = {ReportCell::value("01/02/2024"), ReportCell::value("10:00"), ReportCell::value("2001"),
                                ReportCell::value("Reception"), ReportCell::value("00:01:01"), ReportCell::yesNo(true),
                                ReportCell::blank(), ReportCell::value("2001"), ReportCell::value("01131234567"),
                                ReportCell::null(), ReportCell::value("001"), ReportCell::value("GBR")};
    EXPECT_EQ(*row, expected);

    f.Extension = "2002"; // a stored empty name is an empty cell, an unknown extension "&nbsp;"
    EXPECT_EQ(RowBuilder(c).build(f, &pence)->at(3), ReportCell::value(""));
    f.Extension = "3000";
    EXPECT_EQ(RowBuilder(c).build(f, &pence)->at(3), ReportCell::blank());
}

// Counting by number drops a destination equal to a known extension. "2001 " is kept because it
// does not match exactly, and with the DestNum column off nothing is dropped.
TEST(RowCells, CountByNumberLeavesOutExtensions)
{
    RowContext c = context();
    c.flags.DestNum = c.flags.Sum = true;
    c.countsByNumber = true;
    qint64 pence = 0;
    EXPECT_FALSE(RowBuilder(c).build(call("2001"), &pence));
    EXPECT_TRUE(RowBuilder(c).build(call("2001 "), &pence));
    c.flags.DestNum = false;
    EXPECT_TRUE(RowBuilder(c).build(call("2001"), &pence));
}

struct FilterCase {
    const char* name;
    RowFilters filters;
    QString date;
    QString time;
    QString destNum;
    bool kept;
};

// Argument order for RowFilters::from: start date, end date, start time, end time, out-of-hours
// flag, opening time, closing time.
RowFilters dates(const QString& from, const QString& to)
{
    return RowFilters::from(from, to, {}, {}, false, {}, {});
}
RowFilters times(const QString& from, const QString& to)
{
    return RowFilters::from({}, {}, from, to, false, {}, {});
}
RowFilters hours(const QString& open, const QString& closed)
{
    return RowFilters::from({}, {}, {}, {}, true, open, closed);
}

class RowFilter : public ::testing::TestWithParam<FilterCase> { };

TEST_P(RowFilter, KeepsOrDrops)
{
    CallFields f = call(GetParam().destNum);
    f.Date = GetParam().date;
    f.Time = GetParam().time;
    EXPECT_EQ(GetParam().filters.keeps(f), GetParam().kept);
}

// Date bounds are inclusive, and an unreadable date is dropped only when a bound exists. A time
// window excludes both ends, and one over midnight keeps nothing. Given only one end, no window
// applies. Out-of-hours keeps calls before opening and after closing, dropping 08:30 itself; 17:31
// is kept. A number of blanks is always dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowFilter,
    ::testing::Values(FilterCase{"EndDateInclusive", dates("", "31/01/2024"), "31/01/2024", "10:00", "0800", true},
                      FilterCase{"DayAfterEnd", dates("", "31/01/2024"), "1/2/2024", "10:00", "0800", false},
                      FilterCase{"StartDateInclusive", dates("1/1/2024", ""), "01/01/2024", "10:00", "0800", true},
                      FilterCase{"BeforeStart", dates("1/1/2024", ""), "31/12/2023", "10:00", "0800", false},
                      FilterCase{"UnreadableDateWithBound", dates("1/1/2024", ""), "2024-01-05", "10:00", "0800", false},
                      FilterCase{"UnreadableDateNoBound", dates("", ""), "2024-01-05", "10:00", "0800", true},
                      FilterCase{"TimeInside", times("08:00", "09:00"), "1/1/2024", "08:01", "0800", true},
                      FilterCase{"TimeAtStartDropped", times("08:00", "09:00"), "1/1/2024", "08:00", "0800", false},
                      FilterCase{"TimeAtEndDropped", times("08:00", "09:00"), "1/1/2024", "09:00", "0800", false},
                      FilterCase{"WindowOverMidnightKeepsNothing", times("18:00", "08:00"), "1/1/2024", "23:00", "0800",
                                 false},
                      FilterCase{"OneListNoWindow", times("08:00", ""), "1/1/2024", "23:00", "0800", true},
                      FilterCase{"BeforeOpening", hours("08:30", "17:30"), "1/1/2024", "07:00", "0800", true},
                      FilterCase{"AfterClosing", hours("08:30", "17:30"), "1/1/2024", "18:00", "0800", true},
                      FilterCase{"InHours", hours("08:30", "17:30"), "1/1/2024", "12:00", "0800", false},
                      FilterCase{"AtOpening", hours("08:30", "17:30"), "1/1/2024", "08:30", "0800", false},
                      FilterCase{"AfterOpeningMinute", hours("08:30", "17:30"), "1/1/2024", "17:31", "0800", true},
                      FilterCase{"BlankNumber", dates("", ""), "1/1/2024", "10:00", "   ", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimeNoTest, Digits)
{
    // Hours and minutes packed as HHMM followed by two zero digits; an hour of 25 or text gives no
    // value.
    EXPECT_EQ(TimeNo("17:30"), 173000);
    EXPECT_EQ(TimeNo("00:00"), 0);
    EXPECT_EQ(TimeNo("8:30"), 83000);
    EXPECT_FALSE(TimeNo("25:00"));
    EXPECT_FALSE(TimeNo("noon"));
}

// A flag or counter reads as QString::toLongLong reads the trimmed text,
// whether the plain-digit shortcut takes it or not.
TEST(WholeNumber, ReadsAsQtReadsTheTrimmedText)
{
    // Blanks, signs, leading zeros, a tab, hex, a decimal, a full-width digit and values around
    // the 64-bit limit. wholeNumber must agree with Qt on each.
    const QString texts[] = {"0", "1", " 7 ", "007", "", " ", "+5", "-3", "1a", "a1", "1 2",
                             "\t9", "0x10", "1.0", "\uFF11", "12345678901234567", "123456789012345678",
                             "1234567890123456789", "9223372036854775807", "9223372036854775808",
                             "99999999999999999999", "000000000000000000001"};
    for (const QString& text : texts) {
        bool ok = false;
        const qlonglong expected = text.trimmed().toLongLong(&ok);
        EXPECT_EQ(wholeNumber(text), ok ? std::optional(expected) : std::nullopt) << text.toStdString();
    }
}

// A row built on its own keeps its texts when the call it came from changes
// or goes; the run's reused row views them while it writes.
TEST(RowCells, ABuiltRowOutlivesItsCall)
{
    RowContext c = context(2);
    c.flags.Date = c.flags.Extension = c.flags.DestNum = true;
    std::optional<ReportRow> row;
    {
        CallFields f = call("07712345678");
        qint64 pence = 0;
        row = RowBuilder(c).build(f, &pence);
        // The call's texts are overwritten after the build, and the call then goes out of scope
        // before the row is checked.
        f.Date->fill(u'x');
        f.DestNum->fill(u'y');
    }
    ASSERT_TRUE(row);
    // The flagged date, extension and destination, then GBR for a number with a leading zero,
    // unchanged by the overwrites.
    EXPECT_EQ(*row, (ReportRow{ReportCell::value("01/02/2024"), ReportCell::value("2001"), ReportCell::value("07712345678"), ReportCell::value("GBR")}));
}

} // namespace
