#include "reports/reports/ReportColumns.h"

#include <algorithm>
#include <array>

namespace Reports {

namespace {

// A column's place and cell rule in one report; place 0: the report does
// not show it.
struct Use {
    int place = 0;
    CellRule cell = CellRule::Stored;
    const char* pairedLabel = nullptr; // the label while its partner number column is shown too; empty: the label
    const char* label = nullptr;       // the report's own label; empty: the column's
};

constexpr Use use(int place, CellRule cell, const char* pairedLabel = nullptr, const char* label = nullptr)
{
    return {place, cell, pairedLabel, label};
}

// A column the report does not show.
constexpr Use Unused = use(0, CellRule::Stored);

// A label, entry or key the table leaves out.
constexpr bool isEmpty(const char* text)
{
    return !text || !*text;
}

struct ReportColumn {
    bool ReportDataFlags::*on;                 // the switch that shows it; nullptr: always on
    bool ReportDataFlags::*off;                // a switch that hides it; nullptr: none
    int providersMode;                         // shown only in this providers mode; 0: in any
    bool ReportDataFlags::*partner;            // the other number column, for the paired label
    std::optional<QString> CallFields::*field; // the call field its cell reads
    const char* label;
    const char* areasLabel; // the label in providers mode 1; empty: the label
    Use preset;
    Use scheduled;
    Use custom;              // place: its position in the designer's list
    const char* customEntry; // its entry in the designer's list
    const char* customKey;   // its key in a custom definition's [Data] section
};

using F = ReportDataFlags;
using C = CallFields;
using R = CellRule;

// Adding a column: a row here, and a rule in the cell code when no rule
// fits. The scheduled report shows the destination before the origin, no
// trunk, and the duration of a summary; the custom report has columns of
// its own (Internal, Speedcall) and reads the flags as 1 or not.
// clang-format off
constexpr ReportColumn Columns[] = {
    // switch  hidden by  mode  partner  field  label  areas label
    //     preset  scheduled  custom
    //     custom list entry  custom [Data] key
    {&F::Date, nullptr, 0, nullptr, &C::Date, "Date:", {},
        use(1, R::Stored), use(1, R::Stored), use(2, R::DateWithin),
        "Date", "Date"},
    {&F::Time, nullptr, 0, nullptr, &C::Time, "Time:", {},
        use(2, R::Stored), use(2, R::Stored), use(3, R::ValueOrBlank),
        "Time", "Time"},
    {&F::Extension, nullptr, 0, nullptr, &C::Extension, "Extension:", {},
        use(3, R::Stored), use(3, R::Stored), use(5, R::ExtensionEquals),
        "Extension Number", "Ext"},
    {&F::Name, nullptr, 0, nullptr, &C::Extension, "Name:", {},
        use(4, R::ExtensionName), use(4, R::ExtensionName), use(1, R::NameSkippingTrunks),
        "Extension Name", "ExtName"},
    {&F::Duration, nullptr, 0, nullptr, &C::Duration, "Duration:", {},
        use(5, R::BlankWhenSummed), use(5, R::Stored), use(4, R::DurationCompared),
        "Duration", "Duration"},
    {&F::NumRings, nullptr, 0, nullptr, &C::NumRings, "Rings:", {},
        use(6, R::Stored), use(6, R::Stored), use(6, R::ValueOrBlank),
        "Number Of Rings", "NoR"},
    {&F::Forward, nullptr, 0, nullptr, &C::Forward, "Forward:", {},
        use(7, R::Forwarded), use(7, R::Forwarded), use(11, R::FlagIsOne),
        "Forwarded", "Forward"},
    {&F::Account, nullptr, 0, nullptr, &C::Account, "Account:", {},
        use(8, R::Stored), use(8, R::Stored), use(13, R::AccountEquals),
        "Account Code", "Account"},
    {&F::OrigNum, nullptr, 0, &F::DestNum, &C::OrigNum, "Number:", {},
        use(9, R::Stored, "From Number:"), use(10, R::Stored, "From Number:"),
        use(7, R::ValueOrBlank, {}, "Originator:"),
        "Original Number", "OrigNum"},
    {&F::DestNum, nullptr, 0, &F::OrigNum, &C::DestNum, "Number:", {},
        use(10, R::DestinationWithAreaCode, "Destination:"), use(9, R::Stored),
        use(8, R::ValueOrBlank, {}, "Destination:"),
        "Destination Number", "DestNum"},
    {&F::Internal, nullptr, 0, nullptr, &C::Internal, "Internal:", {},
        Unused, Unused, use(9, R::FlagIsOne),
        "Internal Call", "Internal"},
    {&F::Speedcall, nullptr, 0, nullptr, &C::Speedcall, "Speedcall:", {},
        Unused, Unused, use(10, R::FlagIsOne),
        "Speedcall", "Speedcall"},
    {&F::Area, nullptr, 0, nullptr, &C::DestNum, "Provider:", "Area:",
        use(11, R::PresetArea), use(11, R::ScheduledArea), Unused,
        {}, {}},
    {&F::Trunk, nullptr, 0, nullptr, &C::Trunk, "Trunk:", {},
        use(12, R::Stored), Unused, use(12, R::TrunkNotZero),
        "Trunk Call", "Trunk"},
    {&F::Site, nullptr, 0, nullptr, &C::Site, "Site:", {},
        use(13, R::Stored), use(12, R::Stored), Unused,
        {}, {}},
    {nullptr, &F::Internal, 2, nullptr, &C::DestNum, "Country:", {},
        use(14, R::Country), use(13, R::Country), Unused,
        {}, {}},
    {&F::Cost, nullptr, 0, nullptr, &C::Duration, "Cost:", {},
        use(15, R::Cost), use(14, R::Cost), Unused,
        {}, {}},
};
// clang-format on

// The custom columns are the designer's list: each place from 1 to
// CustomColumnCount held by one row, and no other.
constexpr bool customPlacesComplete()
{
    std::array<int, CustomColumnCount + 1> rows{};
    for (const ReportColumn& column : Columns) {
        const int place = column.custom.place;
        if (place < 0 || place > CustomColumnCount)
            return false;
        ++rows[place];
    }
    for (int place = 1; place <= CustomColumnCount; ++place) {
        if (rows[place] != 1)
            return false;
    }
    return true;
}
static_assert(customPlacesComplete(), "the column table places every CustomColumn once, and no other");

const Use& useIn(const ReportColumn& column, ReportKind kind)
{
    switch (kind) {
    case ReportKind::Preset:
        return column.preset;
    case ReportKind::Scheduled:
        return column.scheduled;
    case ReportKind::Custom:
        break;
    }
    return column.custom;
}

// The columns a report shows at all, in its order.
QList<const ReportColumn*> inOrder(ReportKind kind)
{
    QList<const ReportColumn*> columns;
    for (const ReportColumn& column : Columns) {
        if (useIn(column, kind).place > 0)
            columns.append(&column);
    }
    std::stable_sort(columns.begin(), columns.end(), [kind](const ReportColumn* a, const ReportColumn* b) {
        return useIn(*a, kind).place < useIn(*b, kind).place;
    });
    return columns;
}

ShownColumn shown(const ReportColumn& column, const Use& use, const char* label)
{
    return {use.cell, column.field, QString::fromLatin1(isEmpty(use.label) ? label : use.label)};
}

} // namespace

ShownColumns shownColumns(ReportKind kind, const ReportDataFlags& flags, int providersMode)
{
    ShownColumns shownList;
    for (const ReportColumn* column : inOrder(kind)) {
        if ((column->on && !(flags.*column->on)) || (column->off && flags.*column->off)
            || (column->providersMode != 0 && column->providersMode != providersMode))
            continue;
        const Use& use = useIn(*column, kind);
        const char* label = providersMode == 1 && !isEmpty(column->areasLabel) ? column->areasLabel : column->label;
        if (column->partner && flags.*column->partner && !isEmpty(use.pairedLabel))
            label = use.pairedLabel;
        shownList.append(shown(*column, use, label));
    }
    return shownList;
}

ShownColumns shownColumns(const CustomColumns& ticked)
{
    ShownColumns shownList;
    for (const ReportColumn* column : inOrder(ReportKind::Custom)) {
        if (ticked[column->custom.place - 1])
            shownList.append(shown(*column, column->custom, column->label));
    }
    return shownList;
}

const CustomColumnNames& customColumn(int index)
{
    static const std::array<CustomColumnNames, CustomColumnCount> names = [] {
        std::array<CustomColumnNames, CustomColumnCount> list;
        for (const ReportColumn* column : inOrder(ReportKind::Custom)) {
            const char* label = isEmpty(column->custom.label) ? column->label : column->custom.label;
            list[column->custom.place - 1] = {QString::fromLatin1(column->customEntry),
                                              QString::fromLatin1(column->customKey), QString::fromLatin1(label)};
        }
        return list;
    }();
    return names[index];
}

QStringList labelsOf(const ShownColumns& columns)
{
    QStringList labels;
    for (const ShownColumn& column : columns)
        labels.append(column.label);
    return labels;
}

QList<LookupTable> lookupTablesOf(const ShownColumns& columns, int providersMode)
{
    QList<LookupTable> tables;
    const auto add = [&tables](LookupTable table) {
        if (!tables.contains(table))
            tables.append(table);
    };
    for (const ShownColumn& column : columns) {
        switch (column.cell) {
        case CellRule::ExtensionName:
        case CellRule::NameSkippingTrunks:
            add(LookupTable::Extensions);
            break;
        case CellRule::PresetArea:
        case CellRule::ScheduledArea:
            add(LookupTable::AddressBook);
            add(providersMode == 1 ? LookupTable::AreaProviders : LookupTable::CommProviders);
            break;
        case CellRule::Country:
            add(LookupTable::IntCodes);
            break;
        case CellRule::Cost:
            add(LookupTable::Costs); // the stored costs only when the run uses them (RunCosts)
            break;
        // Rules that look nothing up.
        case CellRule::Stored:
        case CellRule::BlankWhenSummed:
        case CellRule::Forwarded:
        case CellRule::DestinationWithAreaCode:
        case CellRule::DateWithin:
        case CellRule::ValueOrBlank:
        case CellRule::DurationCompared:
        case CellRule::ExtensionEquals:
        case CellRule::AccountEquals:
        case CellRule::FlagIsOne:
        case CellRule::TrunkNotZero:
            break;
        }
    }
    return tables;
}

QList<CallField> fieldsOf(const ShownColumns& columns)
{
    QList<CallField> fields;
    for (const ShownColumn& column : columns) {
        if (column.field && !fields.contains(column.field))
            fields.append(column.field);
    }
    return fields;
}

QList<CallField> callFieldsRead(const ShownColumns& columns)
{
    QList<CallField> fields = {&CallFields::ID, &CallFields::Date, &CallFields::Time, &CallFields::Duration,
                               &CallFields::OrigNum, &CallFields::DestNum, &CallFields::Internal};
    for (const CallField field : fieldsOf(columns)) {
        if (!fields.contains(field))
            fields.append(field);
    }
    return fields;
}

} // namespace Reports
