#pragma once

#include "reports/reports/CallFields.h"
#include "reports/reports/PresetDefinition.h"
#include "reports/reports/PresetRows.h"
#include "reports/reports/ReportCells.h"
#include "reports/costing/LookupService.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Reports {

// The lines of a scheduled report that are its own: the column labels, the
// title line and the cells of each call, which differ from a preset
// report's (no trunk column, no area code before short numbers, the
// destination before the origin).

// The column labels in the order of the cells. With both number columns on
// the destination comes first: "Number:" then "From Number:".
QStringList scheduledColumnLabels(const ReportDataFlags& flags, int providersMode);

// The title line: the definition's Title, a blank, then the task's account
// when the definition filters by account and not by extension, else the
// task's extension (the blank stays when the value is empty).
QString scheduledTitle(const PresetDefinition& definition, const QString& account, const QString& extension);

// The total's text of whole pence: "0.05", "0.45", "1,234.56"; digits
// grouped by "," in threes however long.
QString FormatTotalCost(qint64 pence);

// What the cells of every call of one run depend on.
struct ScheduledRowContext {
    ReportDataFlags flags;
    bool countsByNumber = false;         // the "DestNumC" count
    int providersMode = 0;               // 1 areas, 2 carriers and countries, else carriers
    QString siteVoicemail;               // the first site's VM
    std::optional<QString> homeProvider; // the provider of the first site's Area code
    BillingUnit billing = BillingUnit::PerMinute;
    std::shared_ptr<const LookupService> lookups;
    std::function<QString()> costCompute;                                 // CostCompute as the run has it
    std::function<std::optional<QString>(QStringView dataId)> storedCost; // unset: the lookups' CostCount
};

// The cells of one call, in the order of the column labels, and the pence
// its cost cell adds to the total.
class ScheduledRowBuilder {
public:
    explicit ScheduledRowBuilder(ScheduledRowContext context);

    // Nothing when the count by number passes the call over (a destination
    // of exactly four characters): it is neither written nor counted.
    std::optional<ReportRow> build(const CallFields& call, qint64* pence) const;
    // The same into row, whose memory serves from one call to the next;
    // false when the count passes the call over.
    bool build(const CallFields& call, qint64* pence, ReportRow& row) const;

    // The area cell: the address-book name of the number (the destination,
    // or the origin when the destination column is off), else the provider
    // of the longest code of two or more characters that begins it.
    ReportCell areaCell(const CallFields& call) const;

private:
    RowBuilder m_shared; // the scheduled report's columns and cell rules (ReportColumns)
};

// What the row loop wrote.
struct RowTally {
    qint64 rows = 0;  // lines written
    qint64 pence = 0; // the cost total of those lines
};

// The row loop: takes calls from next() (null once there are no more; a
// call stays as it is until the next one is asked for) and hands each line
// to write(). Top limits the calls taken: that many
// (one the count passes over does not count), 0 every call, a negative Top
// none. A call the filters drop still counts against Top.
RowTally writeRows(const ScheduledRowBuilder& builder, const RowFilters& filters, int top,
                   const std::function<const CallFields*()>& next,
                   const std::function<void(const ReportRow&)>& write);

// The per-call filters of a run: the task's time window (both limits
// excluded) and the out-of-hours switch; a blank number is kept.
RowFilters scheduledFilters(const QString& timeFrom, const QString& timeTo, bool outOfHours,
                            const QString& timeOpen, const QString& timeClosed);

} // namespace Reports
