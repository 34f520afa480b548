#pragma once

#include "reports/costing/LookupService.h"
#include "reports/reports/CallFields.h"
#include "reports/reports/CustomReportDefinition.h"
#include "reports/reports/PresetDefinition.h"
#include "reports/reports/ReportCells.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Reports {

// The columns of the call reports, named once: which switch of a preset
// definition shows each, its header label, the rule that makes its cell and
// its place in each report. The preset run, the scheduled run (which runs
// the same definitions in an order and with two cell rules of its own) and
// the custom reports take their columns from here; a run turns the table
// into its list of shown columns once, and its row loop walks that list.

// The reports that read the table.
enum class ReportKind {
    Preset,
    Scheduled,
    Custom
};

// How a cell is made from a call. Where two reports read one column
// differently, each reading is a rule of its own.
enum class CellRule {
    // Preset and scheduled reports.
    Stored,                  // the field as stored: NULL, "&nbsp;" when empty, else the value
    BlankWhenSummed,         // preset Duration: "&nbsp;" in a summary (the [Data] Sum switch), else as stored
    ExtensionName,           // the extension's name, "&nbsp;" when it has none
    Forwarded,               // "Yes" when the field reads as a number other than 0
    DestinationWithAreaCode, // preset DestNum: an external number of up to six characters gets the site's area code
    PresetArea,              // address book, then the provider of the longest code (carriers' codes of one
                             // character or more), then "Voicemail" for the site's VM compared in either case
    ScheduledArea,           // the same with codes of two characters or more, and the site's VM compared
                             // exactly and only when it is set
    Country,                 // "GBR" for a national number, else the longest international code's country
    Cost,                    // the stored or computed cost; no cell at all for an internal call
    // Custom reports. A filter acts only while its column is ticked.
    NameSkippingTrunks, // the extension's name; a trunk's call (Extension "T...") is left out
    DateWithin,         // as stored; a call outside the date bounds is left out
    ValueOrBlank,       // the value, "&nbsp;" when empty or NULL
    DurationCompared,   // as stored; a call not longer (Greater) or shorter (Less) than typed is left out
    ExtensionEquals,    // as stored; a call of another extension than typed is left out (any case)
    AccountEquals,      // as stored; a call of another account than typed is left out (any case)
    FlagIsOne,          // "Yes" when the field reads as the whole number 1
    TrunkNotZero,       // "Yes" unless the field is exactly "0"
};

// One column as a report shows it.
struct ShownColumn {
    CellRule cell = CellRule::Stored;
    std::optional<QString> CallFields::*field = nullptr; // the call field the cell reads
    QString label;                                       // the header label
};
using ShownColumns = QList<ShownColumn>;

// The columns a preset definition shows in a preset or a scheduled report,
// in that report's order. providersMode: 1 areas, 2 carriers and countries
// (the country column, unless the Internal switch is on), else carriers.
ShownColumns shownColumns(ReportKind kind, const ReportDataFlags& flags, int providersMode);
// The columns a custom report shows: the ticked ones, in the designer's order.
ShownColumns shownColumns(const CustomColumns& ticked);

QStringList labelsOf(const ShownColumns& columns);
// The lookup tables the cells of these columns ask, each once.
QList<LookupTable> lookupTablesOf(const ShownColumns& columns, int providersMode);
// The call fields the columns' cells show, each once.
QList<CallField> fieldsOf(const ShownColumns& columns);
// The call fields that a preset or scheduled report with these columns
// reads: each column's own field, and those its cell rules, costs and row
// filters read whatever the columns (ID, Date, Time, Duration, OrigNum,
// DestNum, Internal).
QList<CallField> callFieldsRead(const ShownColumns& columns);

} // namespace Reports
