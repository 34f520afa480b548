#pragma once

#include "reports/reports/CallFields.h"
#include "reports/reports/PresetDefinition.h"
#include "reports/reports/ReportCells.h"
#include "reports/reports/ReportColumns.h"
#include "reports/costing/LookupService.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Reports {

// The row filters that are not part of the statement: date window, time
// window, out-of-hours and a blank called number.
struct RowFilters {
    std::optional<QDate> startDate; // inclusive bounds; nothing for none
    std::optional<QDate> endDate;
    std::optional<int> timeFrom; // TimeNo values; both set or no window
    std::optional<int> timeTo;
    bool outOfHours = false; // [Options] Hours
    QString businessOpen;    // TimeOpen, TimeClosed as stored
    QString businessClosed;
    bool dropsBlankNumber = true; // a call whose DestNum is blank is dropped

    // From the effective boxes and settings: a date box that is empty or
    // not a date gives no bound; a time list that is empty or not a time
    // gives no window.
    static RowFilters from(const QString& startDate, const QString& endDate, const QString& timeFrom,
                           const QString& timeTo, bool outOfHours, const QString& open, const QString& closed);

    // False when the call is dropped. A call whose Date does not read is
    // dropped while a date bound is set; one whose Time does not read while
    // a time window is set; one whose DestNum is blank unless told otherwise.
    bool keeps(const CallFields& call) const;
};

// A time text ("hh:mm" or "hh:mm:ss", one-digit hours allowed) as the whole
// number of its digits: "08:30" is 83000. Nothing for another text. The
// time window of the preset reports window and of a scheduled report
// (RowFilters::from) reads its two times with it.
std::optional<int> TimeNo(const QString& text);

// What the cells of every row of one run depend on.
struct RowContext {
    ReportDataFlags flags;
    bool countsByNumber = false;         // the "DestNumC" summary
    int providerMode = 0;                // 1 areas, 2 carriers and countries, else carriers
    QString areaPrefix;                  // the first site's Area when AreaCode is on
    QString siteVoicemail;               // the first site's VM
    std::optional<QString> siteAreaName; // the provider of the site's own area code
    BillingUnit billing = BillingUnit::PerMinute;
    std::shared_ptr<const LookupService> lookups;
    // CostCompute as the run has it (RunCosts reads it once per page).
    std::function<QString()> costCompute;
    // The stored cost of a call (tblcostcount by DataID); the lookups'
    // CostCount table when unset.
    std::function<std::optional<QString>(QStringView dataId)> storedCost;
};

// The cells of one call row, in the order of the column header, and what
// the row adds to the cost total. The columns, their order and their cell
// rules are the report's own (ReportColumns).
class RowBuilder {
public:
    explicit RowBuilder(RowContext context, ReportKind kind = ReportKind::Preset);

    // The row's cells; nothing when the summary leaves the call out (a
    // four-character number in the count-by-number report). *pence gets
    // what the Cost cell adds to the total.
    std::optional<ReportRow> build(const CallFields& call, qint64* pence) const;
    // The same into row, whose memory serves from one call to the next;
    // false when the summary leaves the call out. Cells of stored values
    // view the call's texts: the row is for writing before the call changes.
    bool build(const CallFields& call, qint64* pence, ReportRow& row) const;

    // The cells by part (used by build, tested on their own; a stored
    // value's cell views the call's text, as in build()).
    ReportCell destinationCell(const CallFields& call) const;
    ReportCell areaCell(const CallFields& call) const;
    ReportCell countryCell(const CallFields& call) const;
    std::optional<ReportCell> costCell(const CallFields& call, qint64* pence) const;
    // The area cell as the scheduled report reads it.
    ReportCell scheduledAreaCell(const CallFields& call) const;
    // The cell of one column; nothing when the column gives the call no cell
    // (the cost of an internal call). A stored value's cell views the call's
    // text, as in build().
    std::optional<ReportCell> cell(const ShownColumn& column, const CallFields& call, qint64* pence) const;

    // What a stored cost text adds to the total: its digits without "."
    // and ",", nothing for a text that is not a number.
    static qint64 storedPence(const QString& cost);

private:
    // The two readings of the area column: the shortest carrier code that
    // counts, and whether the site's VM is compared in either case (an
    // empty VM included) or exactly and only when set.
    struct AreaReading {
        int shortestCarrierCode;
        bool voicemailInEitherCase;
    };
    ReportCell areaCell(const CallFields& call, AreaReading reading) const;

    RowContext m_context;
    ShownColumns m_columns;
};

} // namespace Reports
