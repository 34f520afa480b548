#include "reports/reports/CustomReportRows.h"

#include <gtest/gtest.h>

// The rows of a custom report: each ticked column's filter and cell, the
// header labels, and the checks before a run.
namespace {

CustomReportRequest ticked(std::initializer_list<CustomColumn> columns)
{
    CustomReportRequest r;
    for (CustomColumn c : columns)
        r.columns[int(c)] = true;
    return r;
}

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

std::shared_ptr<const LookupService> names()
{
    return LookupService::fromRows({{LookupTable::Extensions, {{"2001", "Ann"}, {"2002", ""}}}});
}

TEST(CustomReportRows, LabelsInListOrder)
{
    CustomReportRequest all;
    all.columns.fill(true);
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
    EXPECT_EQ(*row, (ReportRow{ReportCell::value("Ann"), ReportCell::value("15/03/2024"), ReportCell::value("10:00"),
                               ReportCell::value("00:01:00"), ReportCell::value("2001"), ReportCell::value("002"),
                               ReportCell::value("2001"), ReportCell::value("01130000000"), ReportCell::yesNo(false),
                               ReportCell::yesNo(true), ReportCell::yesNo(false), ReportCell::yesNo(true),
                               ReportCell::value("1234")}));
    EXPECT_EQ(CustomRowBuilder(CustomReportRequest{}, nullptr).build(call()), ReportRow{});   // no column: an empty row
}

// One ticked column, the filter values and a call's field; kept or left
// out, and the cell when kept.
struct CellCase {
    const char* what;
    CustomColumn column;
    std::function<void(CustomReportRequest&)> filter;
    std::function<void(CallFields&)> field;
    std::optional<ReportCell> cell;   // nothing: left out
};

class CustomReportCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(CustomReportCell, FilterAndCell)
{
    const CellCase& c = GetParam();
    CustomReportRequest r = ticked({c.column});
    if (c.filter)
        c.filter(r);
    CallFields f = call();
    if (c.field)
        c.field(f);
    const auto row = CustomRowBuilder(r, names()).build(f);
    if (!c.cell) {
        EXPECT_FALSE(row);
        return;
    }
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, ReportRow{*c.cell});
}

const auto march = [](CustomReportRequest& r) {
    r.startDate = "01/03/2024";
    r.endDate = "31/03/2024";
};
const auto dated = [](const char* date) { return [date](CallFields& f) { f.Date = QString(date); }; };
const auto lasting = [](std::optional<QString> duration) { return [duration](CallFields& f) { f.Duration = duration; }; };
const auto longerThan = [](const char* typed) {
    return [typed](CustomReportRequest& r) {
        r.duration = typed;
        r.greater = true;
    };
};
const auto shorterThan = [](const char* typed) {
    return [typed](CustomReportRequest& r) {
        r.duration = typed;
        r.less = true;
    };
};

INSTANTIATE_TEST_SUITE_P(
    Cases, CustomReportCell,
    ::testing::Values(
        CellCase{"TrunkCallLeftOutByName", CustomColumn::ExtensionName, {}, [](CallFields& f) { f.Extension = "T12"; }, std::nullopt},
        CellCase{"LowerTrunkLeftOut", CustomColumn::ExtensionName, {}, [](CallFields& f) { f.Extension = "t3"; }, std::nullopt},
        CellCase{"NameInOtherCaseAndBlanks", CustomColumn::ExtensionName, {}, [](CallFields& f) { f.Extension = "2001 "; }, ReportCell::value("Ann")},
        CellCase{"EmptyName", CustomColumn::ExtensionName, {}, [](CallFields& f) { f.Extension = "2002"; }, ReportCell::value("")},
        CellCase{"UnknownExtension", CustomColumn::ExtensionName, {}, [](CallFields& f) { f.Extension = "9999"; }, ReportCell::blank()},
        CellCase{"EmptyExtensionName", CustomColumn::ExtensionName, {}, [](CallFields& f) { f.Extension = ""; }, ReportCell::blank()},
        CellCase{"FirstDayKept", CustomColumn::Date, march, dated("01/03/2024"), ReportCell::value("01/03/2024")},
        CellCase{"LastDayKept", CustomColumn::Date, march, dated("31/3/2024"), ReportCell::value("31/3/2024")},
        CellCase{"DayBeforeLeftOut", CustomColumn::Date, march, dated("29/02/2024"), std::nullopt},
        CellCase{"DayAfterLeftOut", CustomColumn::Date, march, dated("01/04/2024"), std::nullopt},
        CellCase{"UnreadableDateLeftOutWithABound", CustomColumn::Date,
                 [](CustomReportRequest& r) { r.endDate = "31/03/2024"; }, dated("2024-03-01"), std::nullopt},
        CellCase{"EmptyDateWithoutBounds", CustomColumn::Date, {}, dated(""), ReportCell::blank()},
        CellCase{"NullDateWithoutBounds", CustomColumn::Date, {}, [](CallFields& f) { f.Date.reset(); }, ReportCell::blank()},
        CellCase{"OnlyStartBound", CustomColumn::Date, [](CustomReportRequest& r) { r.startDate = "2/3/2024"; },
                 dated("02/03/2024"), ReportCell::value("02/03/2024")},
        CellCase{"HourLongerThanFiveMinutes", CustomColumn::Duration, longerThan("00:05:00"), lasting("1:00:00"), ReportCell::value("1:00:00")},
        CellCase{"EqualIsNotLonger", CustomColumn::Duration, longerThan("0:01:00"), lasting("00:01:00"), std::nullopt},
        CellCase{"ShorterKept", CustomColumn::Duration, shorterThan("0:01:00"), lasting("00:00:59"), ReportCell::value("00:00:59")},
        CellCase{"EmptyCountsAsNoTime", CustomColumn::Duration, shorterThan("00:01:00"), lasting(""), ReportCell::value("")},
        CellCase{"NullCountsAsNoTime", CustomColumn::Duration, shorterThan("00:01:00"), lasting(std::nullopt), ReportCell::value("")},
        CellCase{"UnreadableCountsAsNoTime", CustomColumn::Duration, longerThan("00:00:00"), lasting("abc"), std::nullopt},
        CellCase{"NeitherOptionLeavesOut", CustomColumn::Duration, [](CustomReportRequest& r) { r.duration = "00:01:00"; },
                 lasting("01:00:00"), std::nullopt},
        CellCase{"EmptyDurationUnfiltered", CustomColumn::Duration, {}, lasting(""), ReportCell::blank()},
        CellCase{"ExtensionInOtherCase", CustomColumn::ExtensionNumber, [](CustomReportRequest& r) { r.extension = "ab1"; },
                 [](CallFields& f) { f.Extension = "AB1"; }, ReportCell::value("AB1")},
        CellCase{"OtherExtensionLeftOut", CustomColumn::ExtensionNumber, [](CustomReportRequest& r) { r.extension = "2002"; },
                 {}, std::nullopt},
        CellCase{"EmptyExtensionUnfiltered", CustomColumn::ExtensionNumber, {}, [](CallFields& f) { f.Extension = ""; }, ReportCell::blank()},
        CellCase{"AccountMatches", CustomColumn::AccountCode, [](CustomReportRequest& r) { r.account = "1234"; }, {}, ReportCell::value("1234")},
        CellCase{"OtherAccountLeftOut", CustomColumn::AccountCode, [](CustomReportRequest& r) { r.account = "99"; }, {}, std::nullopt},
        CellCase{"EmptyAccountWhileFiltered", CustomColumn::AccountCode, [](CustomReportRequest& r) { r.account = "99"; },
                 [](CallFields& f) { f.Account = ""; }, std::nullopt},
        CellCase{"EmptyTime", CustomColumn::Time, {}, [](CallFields& f) { f.Time = ""; }, ReportCell::blank()},
        CellCase{"ValueWithComma", CustomColumn::DestinationNumber, {}, [](CallFields& f) { f.DestNum = "1,2"; }, ReportCell::value("1,2")},
        CellCase{"InternalOne", CustomColumn::InternalCall, {}, [](CallFields& f) { f.Internal = "1"; }, ReportCell::yesNo(true)},
        CellCase{"InternalTwo", CustomColumn::InternalCall, {}, [](CallFields& f) { f.Internal = "2"; }, ReportCell::yesNo(false)},
        CellCase{"InternalNotANumber", CustomColumn::InternalCall, {}, [](CallFields& f) { f.Internal = "x"; }, ReportCell::yesNo(false)},
        CellCase{"ForwardOne", CustomColumn::Forwarded, {}, [](CallFields& f) { f.Forward = "1"; }, ReportCell::yesNo(true)},
        CellCase{"TrunkZero", CustomColumn::TrunkCall, {}, [](CallFields& f) { f.Trunk = "0"; }, ReportCell::yesNo(false)},
        CellCase{"TrunkEmpty", CustomColumn::TrunkCall, {}, [](CallFields& f) { f.Trunk = ""; }, ReportCell::yesNo(true)},
        CellCase{"TrunkNull", CustomColumn::TrunkCall, {}, [](CallFields& f) { f.Trunk.reset(); }, ReportCell::yesNo(true)}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.what); });

TEST(CustomReportRows, FiltersActOnlyForTickedColumns)
{
    CustomReportRequest r = ticked({CustomColumn::Time});
    r.account = "99";
    r.duration = "00:00:01";
    r.startDate = "01/01/2030";
    r.extension = "7777";   // filters through the query, not here
    EXPECT_EQ(CustomRowBuilder(r, nullptr).build(call()), ReportRow{ReportCell::value("10:00")});
}

TEST(CustomReportRows, ChecksBeforeARun)
{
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
    const struct {
        const char* text;
        std::optional<int> seconds;
    } cases[] = {{"00:01:00", 60}, {"1:00:00", 3600}, {" 12:34:56 ", 45296}, {"0:00:00", 0},
                 {"1:00", std::nullopt}, {"100:00:00", std::nullopt}, {"00:00:60", std::nullopt},
                 {"", std::nullopt}, {"aa:bb:cc", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(durationSeconds(c.text), c.seconds) << c.text;
}

} // namespace
