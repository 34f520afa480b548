#pragma once

#include "reports/reports/CallFields.h"
#include "reports/reports/CustomReportRequest.h"
#include "reports/reports/ReportColumns.h"
#include "reports/reports/ReportCells.h"
#include "reports/costing/LookupService.h"

#include <QDate>
#include <QStringList>

#include <memory>
#include <optional>

namespace Reports {

// The header and the rows of a custom report: for each ticked column, in
// list order, its filter and its cell (the custom rules of ReportColumns). Filters act only for ticked columns:
//  - Extension Name: a trunk's call (Extension beginning with "T") is left out;
//  - Date: the call's day must lie within the start and end days, both
//    included; a call whose Date is not a day/month/year date is left out
//    while a bound is set;
//  - Duration (a duration typed): compared as times in seconds, a stored
//    duration that is empty or unreadable counting as 0; "Greater Than" keeps
//    longer calls, else "Less Than" shorter ones, neither keeps none;
//  - Extension Number, Account Code (a value typed): equal, letter case ignored.
// Empty values are "&nbsp;" cells (empty CSV fields); Date, Duration,
// Extension Number and Account Code give an empty cell instead while their
// filter is set.
class CustomRowBuilder {
public:
    // lookups answers extension names (Extensions) when Extension Name is ticked.
    CustomRowBuilder(const CustomReportRequest& request, std::shared_ptr<const LookupService> lookups);

    // The header labels of the ticked columns ("Name:", "Date:" ...).
    QStringList labels() const;

    // The row of a call; nothing when a filter leaves it out.
    std::optional<ReportRow> build(const CallFields& call) const;
    // The same into row, whose memory serves from one call to the next;
    // false when a filter leaves the call out. Cells of stored values view
    // the call's texts: the row is for writing before the call changes.
    bool build(const CallFields& call, ReportRow& row) const;
    // The call fields the ticked columns read.
    QList<CallField> fieldsRead() const;

private:
    // The cell of one column; nothing when its filter leaves the call out.
    std::optional<ReportCell> cell(const ShownColumn& column, const CallFields& call) const;

    CustomReportRequest m_request;
    ShownColumns m_columns;
    std::shared_ptr<const LookupService> m_lookups;
    std::optional<QDate> m_startDay;
    std::optional<QDate> m_endDay;
    std::optional<int> m_duration;
};

} // namespace Reports
