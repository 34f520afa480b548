/*
 * Tests CustomRowBuilder, which turns one call's fields into a ReportRow holding one cell per
 * ticked column, in list order. It returns no row when a ticked column's filter leaves the call
 * out. A name lookup supplies the Name column. The same request gives the header labels, validate
 * gives the checks before a run, and durationSeconds parses the duration text. The cases also pin
 * which fields produce a blank cell, an empty value or a Yes/No cell.
 */
#include "reports/reports/CustomReportRows.h"

#include <gtest/gtest.h>

using namespace Reports;

// The rows of a custom report: each ticked column's filter and cell, the
// header labels, and the checks before a run.
namespace {

// A request with only the given columns ticked; every filter box keeps its default.
CustomReportRequest ticked(std::initializer_list<CustomColumn> columns)
{
    CustomReportRequest r;
    for (CustomColumn c : columns)
        r.columns[int(c)] = true;
    return r;
}

// A call with every field filled; the two defaults fall inside the March bounds and equal one
// minute, so cases can cross them.
CallFields call(const QString& date = "15/03/2024", const QString& duration = "00:01:00")
{
    CallFields f;
    f.Date = date;
    f.Time = "10:00";
    f.Duration = duration;
    f.Extension = "2001";
    f.NumRings = "002";
    f.OrigNum = "2001";
    f.DestNum = "01130000000";
    f.Internal = "0";
    f.Speedcall = "1";
    f.Forward = "0";
    f.Trunk = "T1";
    f.Account = "1234";
    return f;
}

// Extension 2001 has the name "Ann" and 2002 has an empty name, which a case reads as an empty
// value rather than a blank.
std::shared_ptr<const LookupService> names()
{
    return LookupService::fromRows({{LookupTable::Extensions, {{"2001", "Ann"}, {"2002", ""}}}});
}

TEST(CustomReportRows, LabelsInListOrder)
{
    CustomReportRequest all;
    all.columns.fill(true);
    // Each label carries a trailing colon. A request with no column ticked gives no labels, even
    // with a null lookup.
    EXPECT_EQ(CustomRowBuilder(all, names()).labels(),
              (QStringList{"Name:", "Date:", "Time:", "Duration:", "Extension:", "Rings:", "Originator:",
                           "Destination:", "Internal:", "Speedcall:", "Forward:", "Trunk:", "Account:"}));
    EXPECT_EQ(CustomRowBuilder(CustomReportRequest{}, nullptr).labels(), QStringList{});
}

TEST(CustomReportRows, EveryColumnsCell)
{
    CustomReportRequest all;
    all.columns.fill(true);
    const auto row = CustomRowBuilder(all, names()).build(call());
    ASSERT_TRUE(row);
    // The last four cells come from "0", "1", "0" and "T1": only "1" gives Yes for the flag
    // fields, while Trunk gives Yes for anything but "0".
    EXPECT_EQ(*row, (ReportRow{ReportCell::value("Ann"), ReportCell::value("15/03/2024"), ReportCell::value("10:00"), ReportCell::value("00:01:00"), ReportCell::value("2001"), ReportCell::value("002"), ReportCell::value("2001"), ReportCell::value("01130000000"), ReportCell::yesNo(false), ReportCell::yesNo(true), ReportCell::yesNo(false), ReportCell::yesNo(true), ReportCell::value("1234")}));
    EXPECT_EQ(CustomRowBuilder(CustomReportRequest{}, nullptr).build(call()), ReportRow{}); // no column: an empty row
}

// One ticked column, the filter values and a call's field; kept or left
// out, and the cell when kept.
struct CellCase {
    const char* what;
    CustomColumn column;
    // May be left empty; the test calls it only when it is set, and the same holds for field.
    std::function<void(CustomReportRequest&)> filter;
    std::function<void(CallFields&)> field;
    std::optional<ReportCell> cell; // nothing: left out
};

class CustomReportCell : public ::testing::TestWithParam<CellCase> { };

TEST_P(CustomReportCell, FilterAndCell)
{
    const CellCase& c = GetParam();
    CustomReportRequest r = ticked({c.column});
    if (c.filter)
        c.filter(r);
    CallFields f = call();
    if (c.field)
        c.field(f);
    // build gives an optional row: absent when the call is left out, otherwise exactly one cell
    // here.
    const auto row = CustomRowBuilder(r, names()).build(f);
    if (!c.cell) {
        EXPECT_FALSE(row);
        return;
    }
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, ReportRow{*c.cell});
}

// Both bounds of March 2024, used to test that the first and last days are included.
const auto march = [](CustomReportRequest& r) {
    r.startDate = "01/03/2024";
    r.endDate = "31/03/2024";
};
// A call whose field holds that value (nothing: NULL).
const auto with = [](std::optional<QString> CallFields::*field, std::optional<QString> value) {
    return [field, value](CallFields& f) { f.*field = value; };
};
// A request whose box holds that text.
const auto typed = [](QString CustomReportRequest::*box, const char* text) {
    return [box, text](CustomReportRequest& r) { r.*box = QString(text); };
};
// The duration text together with the Greater option; shorterThan pairs it with Less instead.
const auto longerThan = [](const char* text) {
    return [text](CustomReportRequest& r) {
        r.duration = text;
        r.greater = true;
    };
};
const auto shorterThan = [](const char* text) {
    return [text](CustomReportRequest& r) {
        r.duration = text;
        r.less = true;
    };
};
using C = CustomColumn;
using R = CustomReportRequest;
// Expected result for a call that is left out, with no row at all.
const auto Out = std::nullopt;
// Blank differs from Empty: an unknown or empty extension gives Blank for the name, but a known
// extension with an empty name gives Empty. An empty duration gives Blank when unfiltered and
// Empty when a Less filter keeps it.
const ReportCell Blank = ReportCell::blank();
const ReportCell Empty = ReportCell::value("");
const ReportCell Yes = ReportCell::yesNo(true);
const ReportCell No = ReportCell::yesNo(false);
ReportCell value(const char* text)
{
    return ReportCell::value(text);
}

// The Name column leaves out extensions starting with T in either case and ignores a trailing
// blank. Date bounds are inclusive and allow unpadded days and months; an unreadable date is left
// out when a bound is set. Greater is strict; empty, NULL or unreadable durations count as zero
// seconds. A duration with neither option leaves every call out. Extension matching ignores case,
// and an account filter leaves out an empty account. Internal is Yes only for "1"; Trunk is No
// only for "0".
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomReportCell,
    ::testing::Values(
        CellCase{"TrunkCallLeftOutByName", C::ExtensionName, {}, with(&CallFields::Extension, "T12"), Out},
        CellCase{"LowerTrunkLeftOut", C::ExtensionName, {}, with(&CallFields::Extension, "t3"), Out},
        CellCase{"NameInOtherCaseAndBlanks", C::ExtensionName, {}, with(&CallFields::Extension, "2001 "), value("Ann")},
        CellCase{"EmptyName", C::ExtensionName, {}, with(&CallFields::Extension, "2002"), Empty},
        CellCase{"UnknownExtension", C::ExtensionName, {}, with(&CallFields::Extension, "9999"), Blank},
        CellCase{"EmptyExtensionName", C::ExtensionName, {}, with(&CallFields::Extension, ""), Blank},
        CellCase{"FirstDayKept", C::Date, march, with(&CallFields::Date, "01/03/2024"), value("01/03/2024")},
        CellCase{"LastDayKept", C::Date, march, with(&CallFields::Date, "31/3/2024"), value("31/3/2024")},
        CellCase{"DayBeforeLeftOut", C::Date, march, with(&CallFields::Date, "29/02/2024"), Out},
        CellCase{"DayAfterLeftOut", C::Date, march, with(&CallFields::Date, "01/04/2024"), Out},
        CellCase{"UnreadableDateWithABound", C::Date, typed(&R::endDate, "31/03/2024"),
                 with(&CallFields::Date, "2024-03-01"), Out},
        CellCase{"EmptyDateWithoutBounds", C::Date, {}, with(&CallFields::Date, ""), Blank},
        CellCase{"NullDateWithoutBounds", C::Date, {}, with(&CallFields::Date, std::nullopt), Blank},
        CellCase{"OnlyStartBound", C::Date, typed(&R::startDate, "2/3/2024"), with(&CallFields::Date, "02/03/2024"),
                 value("02/03/2024")},
        CellCase{"HourLongerThanFiveMinutes", C::Duration, longerThan("00:05:00"),
                 with(&CallFields::Duration, "1:00:00"), value("1:00:00")},
        CellCase{"EqualIsNotLonger", C::Duration, longerThan("0:01:00"), with(&CallFields::Duration, "00:01:00"), Out},
        CellCase{"ShorterKept", C::Duration, shorterThan("0:01:00"), with(&CallFields::Duration, "00:00:59"),
                 value("00:00:59")},
        CellCase{"EmptyCountsAsNoTime", C::Duration, shorterThan("00:01:00"), with(&CallFields::Duration, ""), Empty},
        CellCase{"NullCountsAsNoTime", C::Duration, shorterThan("00:01:00"),
                 with(&CallFields::Duration, std::nullopt), Empty},
        CellCase{"UnreadableCountsAsNoTime", C::Duration, longerThan("00:00:00"), with(&CallFields::Duration, "abc"),
                 Out},
        CellCase{"NeitherOptionLeavesOut", C::Duration, typed(&R::duration, "00:01:00"),
                 with(&CallFields::Duration, "01:00:00"), Out},
        CellCase{"EmptyDurationUnfiltered", C::Duration, {}, with(&CallFields::Duration, ""), Blank},
        CellCase{"ExtensionInOtherCase", C::ExtensionNumber, typed(&R::extension, "ab1"),
                 with(&CallFields::Extension, "AB1"), value("AB1")},
        CellCase{"OtherExtensionLeftOut", C::ExtensionNumber, typed(&R::extension, "2002"), {}, Out},
        CellCase{"EmptyExtensionUnfiltered", C::ExtensionNumber, {}, with(&CallFields::Extension, ""), Blank},
        CellCase{"AccountMatches", C::AccountCode, typed(&R::account, "1234"), {}, value("1234")},
        CellCase{"OtherAccountLeftOut", C::AccountCode, typed(&R::account, "99"), {}, Out},
        CellCase{"EmptyAccountWhileFiltered", C::AccountCode, typed(&R::account, "99"), with(&CallFields::Account, ""),
                 Out},
        CellCase{"EmptyTime", C::Time, {}, with(&CallFields::Time, ""), Blank},
        CellCase{"ValueWithComma", C::DestinationNumber, {}, with(&CallFields::DestNum, "1,2"), value("1,2")},
        CellCase{"InternalOne", C::InternalCall, {}, with(&CallFields::Internal, "1"), Yes},
        CellCase{"InternalTwo", C::InternalCall, {}, with(&CallFields::Internal, "2"), No},
        CellCase{"InternalNotANumber", C::InternalCall, {}, with(&CallFields::Internal, "x"), No},
        CellCase{"ForwardOne", C::Forwarded, {}, with(&CallFields::Forward, "1"), Yes},
        CellCase{"TrunkZero", C::TrunkCall, {}, with(&CallFields::Trunk, "0"), No},
        CellCase{"TrunkEmpty", C::TrunkCall, {}, with(&CallFields::Trunk, ""), Yes},
        CellCase{"TrunkNull", C::TrunkCall, {}, with(&CallFields::Trunk, std::nullopt), Yes}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.what); });

TEST(CustomReportRows, FiltersActOnlyForTickedColumns)
{
    // Only Time is ticked, so the account, duration and date filters below do not apply and the
    // call is kept.
    CustomReportRequest r = ticked({CustomColumn::Time});
    r.account = "99";
    r.duration = "00:00:01";
    r.startDate = "01/01/2030";
    r.extension = "7777"; // filters through the query, not here
    EXPECT_EQ(CustomRowBuilder(r, nullptr).build(call()), ReportRow{ReportCell::value("10:00")});
}

TEST(CustomReportRows, ChecksBeforeARun)
{
    // Each case gives the ticked columns, the three texts and the expected message; std::nullopt
    // means the run may go ahead.
    const struct {
        std::initializer_list<CustomColumn> columns;
        const char* start;
        const char* end;
        const char* duration;
        std::optional<QString> message;
    } cases[] = {
        {{CustomColumn::Date}, "01/03/2024", "31/3/2024", "", std::nullopt},
        {{CustomColumn::Date}, "2024-03-01", "", "", InvalidDateMessage},
        {{CustomColumn::Date}, "", "31/02/2024", "", InvalidDateMessage},
        {{CustomColumn::Time}, "2024-03-01", "", "x", std::nullopt},
        {{CustomColumn::Duration}, "", "", "1:00:00", std::nullopt},
        {{CustomColumn::Duration}, "", "", "1:00", DurationFormatMessage},
        {{CustomColumn::Duration}, "", "", "00:60:00", DurationFormatMessage},
        {{CustomColumn::Duration, CustomColumn::Date}, "bad", "", "bad", InvalidDateMessage},
        {{CustomColumn::Date}, "02/03/2024", "01/03/2024", "", EndBeforeStartMessage},
        {{CustomColumn::Date}, "1/3/2024", "01/03/2024", "", std::nullopt},
        {{CustomColumn::Time}, "02/03/2024", "01/03/2024", "", std::nullopt}, // no date filter, no check
    };
    for (const auto& c : cases) {
        CustomReportRequest r = ticked(c.columns);
        r.startDate = c.start;
        r.endDate = c.end;
        r.duration = c.duration;
        EXPECT_EQ(validate(r), c.message) << c.start << " " << c.end << " " << c.duration;
    }
}

TEST(CustomReportRows, DurationSeconds)
{
    // Surrounding spaces are trimmed; 12:34:56 gives 12×3600 + 34×60 + 56 = 45296. Three-digit
    // hours, 60 seconds, two parts, empty text and letters all give std::nullopt.
    const struct {
        const char* text;
        std::optional<int> seconds;
    } cases[] = {{"00:01:00", 60}, {"1:00:00", 3600}, {" 12:34:56 ", 45296}, {"0:00:00", 0}, {"1:00", std::nullopt}, {"100:00:00", std::nullopt}, {"00:00:60", std::nullopt}, {"", std::nullopt}, {"aa:bb:cc", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(durationSeconds(c.text), c.seconds) << c.text;
}

} // namespace
