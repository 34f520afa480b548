/*
 * Tests that the preset, scheduled and custom reports put each cell under its own label, load only
 * the lookup tables their shown columns need, and read only the call fields those columns use.
 * Each test builds its rows from one fixed lookup service and one call whose fields all differ.
 * flagsOf and ticksOf turn the case text into preset switches or custom ticks. columnsOf sends
 * those through the report's row builder, and labelled pairs each cell with its label as
 * "label=text". The parameterised cases compare those pairs with the expected lists, and the other
 * tests sweep every switch, mode and report.
 */
#include "reports/reports/CustomReportRows.h"
#include "reports/reports/PresetRows.h"
#include "reports/reports/ReportColumns.h"
#include "reports/scheduled/ScheduledRows.h"

#include <gtest/gtest.h>

#include <utility>

using namespace Reports;

// The column table as the three reports read it: every cell lies under its
// own label, in each report's order, with each report's reading of a value.
namespace {

// Each table holds one row keyed to the call below: extension "2001", destination prefixes "077"
// and "0771", and cost key "10", which is the call's ID. So "Name:=Reception", "Provider:=Mobile",
// "Area:=Mobile Area" and "Cost:=1.23" in the expected lists come from here.
std::shared_ptr<const LookupService> lookups()
{
    LookupRows rows;
    rows[LookupTable::Extensions] = {{"2001", "Reception"}};
    rows[LookupTable::CommProviders] = {{"077", "Mobile"}};
    rows[LookupTable::AreaProviders] = {{"0771", "Mobile Area"}};
    rows[LookupTable::IntCodes] = {{"33", "FRA"}};
    rows[LookupTable::CostCount] = {{"10", "1.23"}};
    return LookupService::fromRows(rows);
}

// A call whose fields all differ, so a cell under the wrong label shows.
CallFields call()
{
    // Internal and Speedcall are "0" and Forward and Trunk are non-zero, so the custom report's
    // readings show as "No", "No", "Yes", "Yes".
    CallFields f;
    f.ID = "10";
    f.Date = "01/02/2024";
    f.Time = "10:00:00";
    f.Duration = "00:01:01";
    f.Extension = "2001";
    f.NumRings = "3";
    f.OrigNum = "2002";
    f.DestNum = "07712345678";
    f.Internal = "0";
    f.Speedcall = "0";
    f.Forward = "1";
    f.Trunk = "5";
    f.Account = "77";
    f.Site = "001";
    return f;
}

// Maps each switch name in the case text to its ReportDataFlags member. The every-switch test and
// the field-narrowing test both walk this table, so a switch missing here goes untested alone.
const std::pair<const char*, bool ReportDataFlags::*> Switches[] = {
    {"Date", &ReportDataFlags::Date},
    {"Time", &ReportDataFlags::Time},
    {"Duration", &ReportDataFlags::Duration},
    {"Extension", &ReportDataFlags::Extension},
    {"Name", &ReportDataFlags::Name},
    {"NumRings", &ReportDataFlags::NumRings},
    {"OrigNum", &ReportDataFlags::OrigNum},
    {"DestNum", &ReportDataFlags::DestNum},
    {"Internal", &ReportDataFlags::Internal},
    {"Speedcall", &ReportDataFlags::Speedcall},
    {"Forward", &ReportDataFlags::Forward},
    {"Trunk", &ReportDataFlags::Trunk},
    {"Account", &ReportDataFlags::Account},
    {"Area", &ReportDataFlags::Area},
    {"Site", &ReportDataFlags::Site},
    {"Sum", &ReportDataFlags::Sum},
    {"Cost", &ReportDataFlags::Cost},
};

ReportDataFlags flagsOf(const QString& on)
{
    ReportDataFlags flags;
    // Names are space separated, and repeated spaces are skipped. A repeated name just sets the
    // same member again.
    for (const QString& name : on.split(' ', Qt::SkipEmptyParts)) {
        bool known = false;
        for (const auto& [key, member] : Switches) {
            if (name == QLatin1String(key)) {
                flags.*member = true;
                known = true;
            }
        }
        // An unknown name fails the test but does not stop it, so the remaining switches are still
        // applied.
        EXPECT_TRUE(known) << name.toStdString();
    }
    return flags;
}

// The custom report's ticks by their list entries.
CustomColumns ticksOf(const QString& on)
{
    // Value-initialised, so every column that is not listed stays unticked.
    CustomColumns ticks{};
    // The custom entries contain spaces (for example "Extension Name"), so the list is split on
    // commas instead.
    for (const QString& entry : on.split(',', Qt::SkipEmptyParts)) {
        bool known = false;
        for (int i = 0; i < CustomColumnCount; ++i) {
            if (customColumn(i).entry == entry) {
                ticks[i] = true;
                known = true;
            }
        }
        EXPECT_TRUE(known) << entry.toStdString();
    }
    return ticks;
}

// One parameterised case. The expected list is in report order, so a swapped pair fails as surely
// as a wrong value.
struct ColumnCase {
    ReportKind kind;
    const char* on; // preset switches by name; custom list entries, comma separated
    // The provider mode, 0, 1 or 2. The cases show mode 1 adding the area column and mode 2 adding
    // the country column.
    int providersMode;
    QStringList expected; // "label=cell text" in the report's order
};

// Lets gtest print a failing case as its report, mode and switch text.
void PrintTo(const ColumnCase& c, std::ostream* out)
{
    *out << "report " << int(c.kind) << " mode " << c.providersMode << ": " << c.on;
}

// Walks to the longer of the two lists, so unequal counts still show. For example, three labels
// and two cells end in "Label=(no cell)", and an extra cell ends in "?=text". The every-switch
// test looks for exactly these two markers.
QStringList labelled(const QStringList& labels, const ReportRow& row)
{
    QStringList pairs;
    for (qsizetype i = 0; i < std::max(labels.size(), row.size()); ++i)
        pairs << (i < labels.size() ? labels.at(i) : QStringLiteral("?")) + QLatin1Char('=')
                + (i < row.size() ? row.at(i).text : QStringLiteral("(no cell)"));
    return pairs;
}

// The cost total written through pence is never checked here; only the row's cells are compared.
QStringList columnsOf(const ColumnCase& c)
{
    qint64 pence = 0;
    if (c.kind == ReportKind::Custom) {
        CustomReportRequest request;
        request.columns = ticksOf(QLatin1String(c.on));
        const CustomRowBuilder builder(request, lookups());
        // If the builder returns no row, an empty row stands in, and every label then shows "(no
        // cell)".
        return labelled(builder.labels(), builder.build(call()).value_or(ReportRow{}));
    }
    const ReportDataFlags flags = flagsOf(QLatin1String(c.on));
    // A cost setting of "1" for every preset and scheduled run. The cost cell then shows the
    // stored cost "1.23" looked up by call ID "10".
    const std::function<QString()> stored = [] { return QStringLiteral("1"); };
    if (c.kind == ReportKind::Scheduled) {
        ScheduledRowContext context;
        context.flags = flags;
        context.providersMode = c.providersMode;
        context.lookups = lookups();
        context.costCompute = stored;
        // The scheduled report takes its labels from scheduledColumnLabels, not from shownColumns
        // as the preset report does. That is why the scheduled case puts the destination first and
        // has no trunk column.
        return labelled(scheduledColumnLabels(flags, c.providersMode),
                        ScheduledRowBuilder(context).build(call(), &pence).value_or(ReportRow{}));
    }
    RowContext context;
    context.flags = flags;
    context.providerMode = c.providersMode;
    // Only the preset context takes an area prefix. In this context the mode field is named
    // providerMode, not providersMode.
    context.areaPrefix = "0113";
    context.lookups = lookups();
    context.costCompute = stored;
    return labelled(labelsOf(shownColumns(ReportKind::Preset, flags, c.providersMode)),
                    RowBuilder(context).build(call(), &pence).value_or(ReportRow{}));
}

class ReportColumnOrder : public testing::TestWithParam<ColumnCase> { };

TEST_P(ReportColumnOrder, EachCellLiesUnderItsLabel)
{
    // Compares the whole label=text list, so the order, the labels and the cell readings must all
    // match.
    EXPECT_EQ(columnsOf(GetParam()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ReportColumnOrder,
    testing::Values(
        ColumnCase{ReportKind::Preset, "Date Time Duration Extension Name NumRings OrigNum DestNum Speedcall Forward "
                                       "Trunk Account Area Site Cost",
                   2,
                   {"Date:=01/02/2024", "Time:=10:00:00", "Extension:=2001", "Name:=Reception", "Duration:=00:01:01", "Rings:=3", "Forward:=Yes", "Account:=77", "From Number:=2002", "Destination:=07712345678", "Provider:=Mobile", "Trunk:=5", "Site:=001", "Country:=GBR", "Cost:=1.23"}},
        // The scheduled report: the destination first, no trunk column.
        ColumnCase{ReportKind::Scheduled, "Date Time Duration Extension Name NumRings OrigNum DestNum Speedcall "
                                          "Forward Trunk Account Area Site Cost",
                   2,
                   {"Date:=01/02/2024", "Time:=10:00:00", "Extension:=2001", "Name:=Reception", "Duration:=00:01:01", "Rings:=3", "Forward:=Yes", "Account:=77", "Number:=07712345678", "From Number:=2002", "Provider:=Mobile", "Site:=001", "Country:=GBR", "Cost:=1.23"}},
        // A summary blanks the preset duration only; one number column is "Number:"; areas in mode 1.
        ColumnCase{ReportKind::Preset, "Sum Duration OrigNum Area", 1, {"Duration:=", "Number:=2002", "Area:="}},
        ColumnCase{ReportKind::Scheduled, "Sum Duration DestNum Area", 1, {"Duration:=00:01:01", "Number:=07712345678", "Area:=Mobile Area"}},
        ColumnCase{ReportKind::Preset, "DestNum Area", 1, {"Number:=07712345678", "Area:=Mobile Area"}},
        // The Internal switch hides the country column; out of mode 2 there is none.
        ColumnCase{ReportKind::Preset, "Internal Date", 2, {"Date:=01/02/2024"}},
        ColumnCase{ReportKind::Scheduled, "Internal Date", 2, {"Date:=01/02/2024"}},
        ColumnCase{ReportKind::Preset, "Site", 0, {"Site:=001"}},
        ColumnCase{ReportKind::Scheduled, "Trunk Cost", 1, {"Cost:=1.23"}},
        // The custom report: its own list order, labels and flag readings.
        ColumnCase{ReportKind::Custom,
                   "Extension Name,Date,Time,Duration,Extension Number,Number Of Rings,Original Number,"
                   "Destination Number,Internal Call,Speedcall,Forwarded,Trunk Call,Account Code",
                   0,
                   {"Name:=Reception", "Date:=01/02/2024", "Time:=10:00:00", "Duration:=00:01:01", "Extension:=2001",
                    "Rings:=3", "Originator:=2002", "Destination:=07712345678", "Internal:=No", "Speedcall:=No",
                    "Forward:=Yes", "Trunk:=Yes", "Account:=77"}},
        ColumnCase{ReportKind::Custom, "Account Code,Destination Number", 0, {"Destination:=07712345678", "Account:=77"}}));

// Each switch alone, in each report: its label and its cell come together
// (a column without a label or a label without a cell shifts every cell after it).
TEST(ReportColumns, EverySwitchGivesALabelAndACell)
{
    // The custom report is left out because its columns come from list ticks, not switches.
    for (const ReportKind kind : {ReportKind::Preset, ReportKind::Scheduled}) {
        for (const auto& [name, member] : Switches) {
            for (int mode : {0, 1, 2}) {
                // The expected list is unused here: only the "?" and "(no cell)" markers from
                // labelled are checked.
                const ColumnCase single{kind, name, mode, {}};
                const QStringList columns = columnsOf(single);
                for (const QString& column : columns) {
                    EXPECT_FALSE(column.startsWith('?') || column.endsWith("(no cell)"))
                        << int(kind) << " " << name << " mode " << mode << ": " << column.toStdString();
                }
            }
        }
    }
}

// A run loads the lookup tables its shown columns ask, and no others.
TEST(ReportColumns, LookupTablesFollowTheShownColumns)
{
    using T = LookupTable;
    // Each expected list is compared as an ordered QList, so the tables must come in this order as
    // well as in this set.
    const struct {
        ReportKind kind;
        const char* on;
        int mode;
        QList<LookupTable> expected;
    } cases[] = {
        {ReportKind::Preset, "Date Time", 0, {}},
        {ReportKind::Preset, "Name Area Cost", 1, {T::Extensions, T::AddressBook, T::AreaProviders, T::Costs}},
        {ReportKind::Scheduled, "Area", 0, {T::AddressBook, T::CommProviders}},
        {ReportKind::Preset, "Date", 2, {T::IntCodes}},
        {ReportKind::Scheduled, "Date Internal", 2, {}},
    };
    for (const auto& c : cases) {
        const ShownColumns columns = shownColumns(c.kind, flagsOf(QLatin1String(c.on)), c.mode);
        EXPECT_EQ(lookupTablesOf(columns, c.mode), c.expected) << c.on << " mode " << c.mode;
    }
    // Only the custom name column is ticked. Even in mode 2 it asks for just the extensions table,
    // so the custom report adds no country lookup.
    CustomColumns names{};
    names[int(CustomColumn::ExtensionName)] = true;
    EXPECT_EQ(lookupTablesOf(shownColumns(names), 2), QList<LookupTable>{T::Extensions});
}

} // namespace

namespace {

// A run reads only callFieldsRead() of its columns; the others come as the
// empty text. Each switch alone and all together, in each report and
// provider mode, with stored and computed costs: the call so read gives the
// same cells and cost as the whole call. A cell rule that reads a field the
// list leaves out shows here.
TEST(ReportColumns, ARunReadsEveryFieldItsCellsRead)
{
    // Every CallFields member, so each one not in the read list is blanked below.
    const CallField every[] = {&CallFields::ID, &CallFields::Date, &CallFields::Time,
                               &CallFields::Duration, &CallFields::Extension, &CallFields::NumRings,
                               &CallFields::OrigNum, &CallFields::DestNum, &CallFields::Internal,
                               &CallFields::Forward, &CallFields::Trunk, &CallFields::Account,
                               &CallFields::Site, &CallFields::Speedcall};
    // All the switches together and a summary mix. Each switch alone is added below, so a field
    // read by only one column is still caught.
    QStringList sets = {"Date Time Duration Extension Name NumRings OrigNum DestNum Speedcall Forward Trunk Account "
                        "Area Site Cost",
                        "Name OrigNum Area Cost Sum"};
    for (const auto& [name, member] : Switches)
        sets << QLatin1String(name);
    for (const ReportKind kind : {ReportKind::Preset, ReportKind::Scheduled}) {
        for (int mode : {0, 1, 2}) {
            for (const QString& on : sets) {
                for (const char* costCompute : {"1", "0"}) {
                    // Each combination is run with both cost settings, "1" and "0", so the cost
                    // cell's field needs are checked either way.
                    const ReportDataFlags flags = flagsOf(on);
                    const QList<CallField> read = callFieldsRead(shownColumns(kind, flags, mode));
                    CallFields whole = call();
                    // "07719876543" starts with "0771", the area lookup's key, so the area cell
                    // has a real value that blanking OrigNum would change.
                    whole.OrigNum = "07719876543"; // an origin the area column names
                    // The copy keeps only the fields callFieldsRead lists and empties the rest. If
                    // a cell read any other field, the two rows would differ.
                    CallFields narrowed = whole;
                    for (const CallField field : every) {
                        if (!read.contains(field))
                            narrowed.*field = QString();
                    }
                    RowContext context;
                    context.flags = flags;
                    context.providerMode = mode;
                    context.areaPrefix = "0113";
                    context.lookups = lookups();
                    context.costCompute = [costCompute] { return QString::fromLatin1(costCompute); };
                    // One builder builds both rows, so any difference can only come from the
                    // blanked fields.
                    const RowBuilder builder(context, kind);
                    qint64 wholePence = 0;
                    qint64 narrowedPence = 0;
                    // Compares the optional rows too, so a call kept in one build and dropped in
                    // the other also fails.
                    EXPECT_EQ(builder.build(narrowed, &narrowedPence), builder.build(whole, &wholePence))
                        << int(kind) << " mode " << mode << " costs " << costCompute << ": " << on.toStdString();
                    // The cost total must match as well, so the cost rule's fields must also be in
                    // the list.
                    EXPECT_EQ(narrowedPence, wholePence) << int(kind) << " " << on.toStdString();
                }
            }
        }
    }
    // The custom report: each list entry alone and all of them, with and
    // without its filters.
    QStringList entries;
    for (int i = 0; i < CustomColumnCount; ++i)
        entries << customColumn(i).entry;
    // First all entries together, then each one alone.
    QStringList customSets = {entries.join(',')};
    customSets << entries;
    for (const QString& on : customSets) {
        for (const bool filtered : {false, true}) {
            CustomReportRequest request;
            request.columns = ticksOf(on);
            // Each filter value matches call(): the date is earlier, the duration is longer than
            // 30 seconds, and the extension and account are the same. The fields the filters read
            // must then also be in fieldsRead.
            if (filtered) {
                request.startDate = "01/01/2024";
                request.duration = "00:00:30";
                request.greater = true;
                request.extension = "2001";
                request.account = "77";
            }
            const CustomRowBuilder builder(request, lookups());
            const QList<CallField> read = builder.fieldsRead();
            CallFields narrowed = call();
            for (const CallField field : every) {
                if (!read.contains(field))
                    narrowed.*field = QString();
            }
            // Here fieldsRead comes from the custom builder itself, since this report has no
            // shownColumns.
            EXPECT_EQ(builder.build(narrowed), builder.build(call())) << on.toStdString() << " " << filtered;
        }
    }
}

} // namespace
