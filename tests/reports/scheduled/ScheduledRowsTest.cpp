/*
 * Tests the pieces that turn calls into the lines of a scheduled report: column labels, the title,
 * each cell of a call, the area and country lookups, costs in pence, the total's text, and the row
 * loop with its time filters and top limit. Every test starts from context(), which holds lookup
 * tables in memory, a site voicemail number, a home provider and a cost-compute callback, and then
 * sets the flags for the columns it wants. ScheduledRowBuilder::build makes one row from a call's
 * CallFields and writes that call's pence through a pointer. writeRows pulls calls from a source
 * until it returns nullptr, passes each kept row to a sink and returns a tally of rows and pence.
 */
#include "reports/reports/ReportWriter.h"
#include "reports/scheduled/ScheduledRows.h"

#include <gtest/gtest.h>

using namespace Reports;

namespace Reports {
// Cells print as their kind and text.
inline void PrintTo(const ReportCell& cell, std::ostream* out)
{
    *out << "{" << int(cell.kind) << ", \"" << cell.text.toStdString() << "\"}";
}
} // namespace Reports

// The column line, the title, the cells of a call, the row loop and the
// total's text of a scheduled report, over lookups held in memory.
namespace {

std::shared_ptr<const LookupService> lookups()
{
    LookupRows rows;
    // 2002 has an empty stored name, which lets the cell tests tell an empty value from a blank.
    rows[LookupTable::Extensions] = {{"2001", "Reception"}, {"2002", ""}};
    rows[LookupTable::AddressBook] = {{"01132000000", "Head Office"}, {"0161200000", "Branch"}};
    // 0161 and 01612 share a start so the area tests can show that the longest code wins, and 1 is
    // the one-character code that the area cell skips.
    rows[LookupTable::CommProviders] = {{"0161", "Manchester"}, {"01612", "Manchester Central"}, {"1", "One"}, {"077", "Mobile"}, {"0113", "Leeds Carrier"}};
    rows[LookupTable::AreaProviders] = {{"0113", "Leeds"}, {"01", "Two"}, {"0", "One Character"}};
    // 33 and 331 overlap so the country test can show that the longer code wins.
    rows[LookupTable::IntCodes] = {{"33", "FRA"}, {"331", "FRA Paris"}, {"1", "USA/CAN"}, {"9", ""}};
    // Per-minute rates by destination code; Default applies when no code matches, as the cost
    // cases show, where 07712 uses the 0.50 rate.
    rows[LookupTable::Costs] = {{"Default", "1.50"}, {"077", "0.50"}};
    // Costs by call ID, used when the cost-compute callback gives 1 or an empty text. An ID
    // missing from the table costs 0.00, and 1,234.56 is read as 123456 pence.
    rows[LookupTable::CostCount] = {{"10", "1.23"}, {"11", "1,234.56"}};
    return LookupService::fromRows(rows);
}

ScheduledRowContext context(int providersMode = 2)
{
    ScheduledRowContext c;
    // Mode 1 takes the area from the area table and labels it Area:. Mode 2 uses the address book
    // and provider table, labels the column Provider: and adds a Country column.
    c.providersMode = providersMode;
    // A destination equal to this number shows Voicemail in the area cell when no code matches it.
    c.siteVoicemail = "07999123456";
    c.homeProvider = QString("Home Area");
    c.lookups = lookups();
    // 0 makes the cost come from the rate table by duration rather than from CostCount.
    c.costCompute = [] { return QStringLiteral("0"); };
    return c;
}

// External unless internal is given; 00:01:01 bills as 2 whole minutes in the loop tests.
CallFields call(const std::optional<QString>& destNum, const QString& internal = "0")
{
    CallFields f;
    f.ID = "10";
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

TEST(ScheduledColumns, LabelsInCellOrder)
{
    // Each two-letter key turns on one column, so a case string simply lists the columns it wants.
    const auto flags = [](const char* on) {
        ReportDataFlags f;
        const QString s = QLatin1String(on);
        f.Date = s.contains("Da");
        f.Time = s.contains("Ti");
        f.Extension = s.contains("Ex");
        f.Name = s.contains("Na");
        f.Duration = s.contains("Du");
        f.NumRings = s.contains("Ri");
        f.Forward = s.contains("Fo");
        f.Account = s.contains("Ac");
        f.DestNum = s.contains("De");
        f.OrigNum = s.contains("Or");
        f.Area = s.contains("Ar");
        f.Site = s.contains("Si");
        f.Internal = s.contains("In");
        f.Trunk = s.contains("Tr");
        f.Cost = s.contains("Co");
        return f;
    };
    // Mode 2 gives a Country label even with no flags, while Internal removes it. OrigNum alone is
    // labelled Number:, and From Number: appears only beside DestNum. Trunk and Internal add no
    // label, and the labels follow a fixed order whatever the order of the case string.
    const struct {
        const char* on;
        int providersMode;
        const char* line;
    } cases[] = {
        {"", 0, ""},
        {"", 2, "Country:,"},
        {"In", 2, ""},
        {"Da Ti Ex In", 0, "Date:,Time:,Extension:,"},
        {"Da Ti Ex Na Du Ri Fo Ac De Ar Si Co Tr", 1,
         "Date:,Time:,Extension:,Name:,Duration:,Rings:,Forward:,Account:,Number:,Area:,Site:,Cost:,"},
        {"Or Ar", 0, "Number:,Provider:,"},
        {"De Or Ar Si", 2, "Number:,From Number:,Provider:,Site:,Country:,"},
        {"Ar In", 2, "Provider:,"},
    };
    // header joins the labels into one CSV line, each label followed by a comma, which is the
    // single string each case expects.
    const auto writer = ReportWriter::create(true, ReportStyle(), "\u00A3");
    for (const auto& c : cases)
        EXPECT_EQ(writer->header(scheduledColumnLabels(flags(c.on), c.providersMode)), QStringList{c.line}) << c.on;
}

TEST(ScheduledTitle, AccountOnlyWhenTheReportFiltersByAccountAlone)
{
    PresetDefinition d;
    d.title = "Calls For";
    // With the account switch off, the title is the preset title and a space with nothing after
    // it.
    EXPECT_EQ(scheduledTitle(d, "123", ""), "Calls For ");
    d.accountFilter = true;
    EXPECT_EQ(scheduledTitle(d, "123", "2001"), "Calls For 123");
    d.extensionFilter = true;
    // With both switches on the extension wins, so the account shows only when it is the sole
    // filter.
    EXPECT_EQ(scheduledTitle(d, "123", "2001"), "Calls For 2001");
}

TEST(ScheduledCells, PlainCellsAndTheirBlanks)
{
    ScheduledRowContext c = context(0);
    ReportDataFlags& f = c.flags;
    f.Date = f.Time = f.Extension = f.Name = f.Duration = f.NumRings = f.Forward = f.Account = f.DestNum = true;
    f.OrigNum = f.Site = f.Trunk = f.Sum = true;
    CallFields fields = call("01132000000");
    // An empty Date gives a blank cell and a null Account a null cell; both print as empty CSV
    // fields.
    fields.Date = "";
    fields.Account = std::nullopt;
    fields.Forward = "1";
    fields.Site = "001";
    fields.Trunk = "T1";
    // Set to -1 to show that build writes it: with Cost off the call's pence is 0.
    qint64 pence = -1;
    const std::optional<ReportRow> row = ScheduledRowBuilder(c).build(fields, &pence);
    ASSERT_TRUE(row);
    // NumRings has no value in the call and gives a null cell, Forward 1 gives Yes, and the Trunk
    // and Sum flags add no cell.
    EXPECT_EQ(*row, (ReportRow{ReportCell::blank(), ReportCell::value("10:00"), ReportCell::value("2001"), ReportCell::value("Reception"), ReportCell::value("00:01:01"), ReportCell::null(), ReportCell::yesNo(true), ReportCell::null(), ReportCell::value("01132000000"), ReportCell::value("2001"), ReportCell::value("001")}));
    EXPECT_EQ(pence, 0);
    // As a CSV line: empty and NULL values are empty fields, the rest as they stand.
    EXPECT_EQ(ReportWriter::create(true, ReportStyle(), "\u00A3")->row(*row),
              ",10:00,2001,Reception,00:01:01,,Yes,,01132000000,2001,001,");

    // No name for the extension, an empty stored name, Forward that is no number.
    fields.Extension = "2003";
    // A Forward that is not a number gives No.
    fields.Forward = "x";
    c.flags = ReportDataFlags();
    c.flags.Name = c.flags.Forward = true;
    // Extension 2003 has no row in the lookups, so its name cell is blank.
    EXPECT_EQ(*ScheduledRowBuilder(c).build(fields, &pence), (ReportRow{ReportCell::blank(), ReportCell::yesNo(false)}));
    fields.Extension = "2002";
    // The empty stored name of 2002 stays a value cell with empty text, not a blank.
    EXPECT_EQ(ScheduledRowBuilder(c).build(fields, &pence)->first(), ReportCell::value(""));
}

struct AreaCase {
    const char* name;
    int providersMode;
    bool destNumColumn;
    std::optional<QString> destNum;
    QString origNum;
    ReportCell expected;
};

class ScheduledAreaCell : public ::testing::TestWithParam<AreaCase> { };

TEST_P(ScheduledAreaCell, ByNumberLengthAndLookups)
{
    const AreaCase& a = GetParam();
    ScheduledRowContext c = context(a.providersMode);
    c.flags.DestNum = a.destNumColumn;
    CallFields fields = call(a.destNum);
    fields.OrigNum = a.origNum;
    EXPECT_EQ(ScheduledRowBuilder(c).areaCell(fields), a.expected);
}

// A destination of four characters or fewer after trimming, or none, gives a blank, while a
// six-character number gives the home provider. Otherwise the address book comes before the
// longest provider code of two or more characters that begins the number: 01619876543 matches 0161
// but not 01612. With the DestNum column off, the origin number is looked up, yet the voicemail
// test still uses the destination.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduledAreaCell,
    ::testing::Values(
        AreaCase{"FourCharacters", 2, true, "0161", "", ReportCell::blank()},
        AreaCase{"FourWithBlanksAround", 2, true, " 0161 ", "", ReportCell::blank()},
        AreaCase{"EmptyNumber", 2, true, "", "", ReportCell::blank()},
        AreaCase{"NullNumber", 2, true, std::nullopt, "", ReportCell::blank()},
        AreaCase{"SixIsTheHomeProvider", 2, true, "123456", "", ReportCell::value("Home Area")},
        AreaCase{"AddressBook", 2, true, "01132000000", "", ReportCell::value("Head Office")},
        AreaCase{"LongestOf0161And01612", 2, true, "01612345678", "", ReportCell::value("Manchester Central")},
        AreaCase{"ShorterCodeWhenTheLongerDoesNotBegin", 2, true, "01619876543", "",
                 ReportCell::value("Manchester")},
        AreaCase{"OneCharacterCodesDoNotCount", 2, true, "19876543210", "", ReportCell::blank()},
        AreaCase{"AreaTableInModeOne", 1, true, "01139876543", "", ReportCell::value("Leeds")},
        AreaCase{"TwoCharacterAreaCode", 1, true, "01559876543", "", ReportCell::value("Two")},
        AreaCase{"VoicemailWhenNoCode", 2, true, "07999123456", "", ReportCell::value("Voicemail")},
        AreaCase{"FiveCharactersNoCode", 2, true, "99999", "", ReportCell::blank()},
        AreaCase{"OriginWhenTheDestinationColumnIsOff", 2, false, "2001", "01612000000",
                 ReportCell::value("Manchester Central")},
        AreaCase{"VoicemailTestsTheDestination", 2, false, "07999123456", "98765432100",
                 ReportCell::value("Voicemail")}),
    [](const ::testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

TEST(ScheduledCells, HomeProviderNotFoundIsBlank)
{
    ScheduledRowContext c = context();
    c.homeProvider = std::nullopt;
    c.flags.DestNum = true;
    // With no home provider, a six-character number gives a blank.
    EXPECT_EQ(ScheduledRowBuilder(c).areaCell(call("123456")), ReportCell::blank());
}

TEST(ScheduledCells, AnAddressBookNameStillHasSiteCountryAndCost)
{
    ScheduledRowContext c = context(2);
    c.flags.DestNum = c.flags.Area = c.flags.Site = c.flags.Cost = true;
    CallFields fields = call("01132000000");
    fields.Site = "001";
    fields.Duration = "00:02:00";
    qint64 pence = 0;
    const std::optional<ReportRow> row = ScheduledRowBuilder(c).build(fields, &pence);
    ASSERT_TRUE(row);
    // The address book name fills the area cell, and the site, country and cost cells are still
    // filled after it.
    EXPECT_EQ(*row, (ReportRow{ReportCell::value("01132000000"), ReportCell::value("Head Office"), ReportCell::value("001"), ReportCell::value("GBR"), ReportCell::amount("0.03")}));
    EXPECT_EQ(pence, 3); // two minutes at 1.50p
}

TEST(ScheduledCells, Country)
{
    ScheduledRowContext c = context(2);
    const ScheduledRowBuilder builder(c);
    const struct {
        std::optional<QString> destNum;
        ReportCell expected;
    } cases[] = {
        {"", ReportCell::blank()},
        {std::nullopt, ReportCell::blank()},
        {"01234567890", ReportCell::value("GBR")},
        {"123456", ReportCell::value("GBR")},
        {"33223456789", ReportCell::value("FRA")},
        {"33198765432", ReportCell::value("FRA Paris")},
        {"12125550100", ReportCell::value("USA/CAN")},
        {"98765432100", ReportCell::blank()},
        {"44123456789", ReportCell::blank()},
    };
    // In mode 2 the country is the last cell. Empty or null gives a blank, and 01234567890 and
    // 123456 give GBR. Otherwise the longest international code that begins the number is used, so
    // 331 beats 33, while 98765432100 and 44123456789 give a blank.
    for (const auto& k : cases) {
        qint64 pence = 0;
        EXPECT_EQ(builder.build(call(k.destNum), &pence)->last(), k.expected) << k.destNum.value_or("NULL").toStdString();
    }
    // No country column in the other modes, nor with the Internal switch on.
    qint64 pence = 0;
    EXPECT_TRUE(ScheduledRowBuilder(context(1)).build(call("33123456789"), &pence)->isEmpty());
    c.flags.Internal = true;
    EXPECT_TRUE(ScheduledRowBuilder(c).build(call("33123456789"), &pence)->isEmpty());
}

TEST(ScheduledCells, Costs)
{
    const struct {
        const char* costCompute;
        QString id;
        QString duration;
        QString destNum;
        QString internal;
        std::optional<ReportCell> cell;
        qint64 pence;
    } cases[] = {
        {"1", "10", "00:01:00", "0113", "0", ReportCell::amount("1.23"), 123},
        {"", "11", "00:01:00", "0113", "0", ReportCell::amount("1,234.56"), 123456},
        {"1", "99", "00:01:00", "0113", "0", ReportCell::amount("0.00"), 0},
        {"0", "10", "00:00:00", "0113", "0", ReportCell::amount("0.00"), 0},
        {"0", "10", "00:02:01", "0113", "0", ReportCell::amount("0.04"), 4},  // 3 minutes at 1.50p, half to even
        {"0", "10", "00:10:00", "07712", "0", ReportCell::amount("0.05"), 5}, // 10 minutes at 0.50p
        {"0", "10", "00:10:00", "07712", "1", std::nullopt, 0},
        {"0", "10", "00:10:00", "07712", "x", ReportCell::amount("0.05"), 5},
    };
    for (const auto& k : cases) {
        ScheduledRowContext c = context(0);
        c.flags.Cost = true;
        // Captured by value, so each case's callback keeps its own text.
        c.costCompute = [value = QString(k.costCompute)] { return value; };
        CallFields fields = call(k.destNum, k.internal);
        fields.ID = k.id;
        fields.Duration = k.duration;
        qint64 pence = -1;
        const ReportRow row = *ScheduledRowBuilder(c).build(fields, &pence);
        // An internal call, Internal 1, leaves out the cost cell altogether, so its row is empty
        // and is compared as no cell. Internal x counts as external.
        EXPECT_EQ(row.isEmpty() ? std::nullopt : std::optional<ReportCell>(row.last()), k.cell) << k.id.toStdString();
        // Minutes round up before pricing: 00:02:01 bills as 3 minutes, 3 times 1.50 is 4.5 pence,
        // and 4.5 rounds to 4.
        EXPECT_EQ(pence, k.pence) << k.id.toStdString() << " " << k.duration.toStdString();
    }
    // Per second unless Billing is "M" or empty.
    ScheduledRowContext c = context(0);
    c.flags.Cost = true;
    // A lowercase m is not M, so billing is per second: 10 seconds at the 1.50 rate is 15 pence.
    c.billing = billingUnit(BillingRule::ScheduledReport, "m");
    CallFields fields = call("01130000000");
    fields.Duration = "00:00:10";
    qint64 pence = 0;
    EXPECT_EQ(ScheduledRowBuilder(c).build(fields, &pence)->last(), ReportCell::amount("0.15")); // 10 s at 1.50p
}

TEST(ScheduledTotal, FormatTotalCost)
{
    const struct {
        qint64 pence;
        const char* text;
    } cases[] = {
        {0, "0.00"},
        {5, "0.05"},
        {45, "0.45"},
        {345, "3.45"},
        {12345, "123.45"},
        {123456, "1,234.56"},
        {12345678, "123,456.78"},
        {123456789, "1,234,567.89"},
        {1234567890, "12,345,678.90"},
    };
    // The pence are split into a whole part and two decimals, with a comma every three digits of
    // the whole part, so 1234567890 gives 12,345,678.90.
    for (const auto& c : cases)
        EXPECT_EQ(FormatTotalCost(c.pence), c.text) << c.pence;
}

// The row loop over a list of calls.
struct LoopRun {
    RowTally tally;
    QStringList times; // the Time of each line written
};

LoopRun loop(const ScheduledRowContext& context, const RowFilters& filters, int top, const QList<CallFields>& calls)
{
    LoopRun run;
    // Advanced by the source lambda, which returns nullptr once every call has been handed out,
    // and that ends writeRows.
    qsizetype at = 0;
    run.tally = writeRows(
        ScheduledRowBuilder(context), filters, top,
        [&]() -> const CallFields* {
            if (at == calls.size())
                return nullptr;
            return &calls.at(at++);
        },
        [&](const ReportRow& row) { run.times.append(row.first().text); });
    return run;
}

QList<CallFields> callsAt(const QStringList& times, const QStringList& numbers = {})
{
    QList<CallFields> calls;
    for (qsizetype i = 0; i < times.size(); ++i) {
        // Without numbers, every call has the same eleven-character destination; otherwise numbers
        // must be at least as long as times.
        CallFields fields = call(numbers.isEmpty() ? QString("01130000000") : numbers.at(i));
        fields.Time = times.at(i);
        calls.append(fields);
    }
    return calls;
}

TEST(ScheduledLoop, TimeWindowAndOutOfHoursLimits)
{
    ScheduledRowContext c = context(0);
    c.flags.Time = true;
    const QStringList times = {"08:00", "08:01", "08:29", "08:30", "12:00", "16:59", "17:00", "17:30", "17:31"};
    const struct {
        RowFilters filters;
        QStringList kept;
    } cases[] = {
        {scheduledFilters("08:00", "17:00", false, "", ""), {"08:01", "08:29", "08:30", "12:00", "16:59"}},
        {scheduledFilters("08:00", "", false, "", ""), times},
        {scheduledFilters("", "17:00", false, "", ""), times},
        {scheduledFilters("", "", true, "08:30", "17:30"), {"08:00", "08:01", "08:29", "17:31"}},
        {scheduledFilters("", "", true, "", ""), times},
        {scheduledFilters("08:00", "17:00", true, "08:30", "17:30"), {"08:01", "08:29"}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(loop(c, k.filters, 0, callsAt(times)).times, k.kept) << k.kept.join(' ').toStdString();

    // A blank number is kept (the preset report drops it).
    EXPECT_EQ(loop(c, scheduledFilters("", "", false, "", ""), 0, callsAt({"09:00"}, {"  "})).tally.rows, 1);
}

TEST(ScheduledLoop, TopCountsDroppedCallsButNotCountPassedOnes)
{
    ScheduledRowContext c = context(0);
    c.flags.Time = c.flags.Cost = true;
    c.costCompute = [] { return QStringLiteral("0"); };
    QStringList times;
    for (int i = 0; i < 25; ++i)
        times.append(QStringLiteral("%1:00").arg(i % 2 ? 7 : 9, 2, 10, QChar('0'))); // 07:00 dropped, 09:00 kept
    const RowFilters window = scheduledFilters("08:00", "17:00", false, "", "");
    const RowFilters none = scheduledFilters("", "", false, "", "");
    // Top counts every call read, dropped or not: the first ten alternate 09:00 and 07:00, so five
    // are written.
    EXPECT_EQ(loop(c, window, 10, callsAt(times)).tally.rows, 5);
    EXPECT_EQ(loop(c, none, 10, callsAt(times)).tally.rows, 10);
    EXPECT_EQ(loop(c, none, 10, callsAt(times.mid(0, 4))).tally.rows, 4);
    // A top of 0 means no limit, and a negative top writes nothing.
    EXPECT_EQ(loop(c, none, 0, callsAt(times)).tally.rows, 25);
    EXPECT_EQ(loop(c, none, -3, callsAt(times)).tally.rows, 0);
    // 00:01:01 per minute at the default 1.50p: 2 minutes, 3 pence each.
    EXPECT_EQ(loop(c, none, 3, callsAt(times)).tally.pence, 9);
    // Of the first three calls read, two pass the window: 2 calls at 3 pence is 6.
    EXPECT_EQ(loop(c, window, 3, callsAt(times)).tally.pence, 6);

    // The count passes over four-character destinations without using a pass.
    c.flags = ReportDataFlags();
    c.flags.DestNum = true;
    c.countsByNumber = true;
    const QList<CallFields> calls = callsAt({"1", "2", "3", "4", "5"}, {"2001", "01130000000", "2002", "0161", "01612"});
    const LoopRun counted = loop(c, none, 2, calls);
    // 2001, 2002 and 0161 have four characters and are passed over without using up the top of 2,
    // so the rows are the eleven- and five-character numbers.
    EXPECT_EQ(counted.tally.rows, 2);
    EXPECT_EQ(counted.times, (QStringList{"01130000000", "01612"}));
}

} // namespace
