/*
 * Adapts the shared RowBuilder to the scheduled report. sharedContext copies a ScheduledRowContext
 * into a RowContext, and ScheduledRowBuilder forwards every call to a RowBuilder made for
 * ReportKind::Scheduled. writeRows is the loop that pulls calls, builds their cells, applies the
 * per-call filters, hands each line to the writer and totals the rows and pence.
 */
#include "reports/scheduled/ScheduledRows.h"

#include <limits>

namespace Reports {

namespace {

RowContext sharedContext(const ScheduledRowContext& context)
{
    RowContext shared;
    shared.flags = context.flags;
    shared.countsByNumber = context.countsByNumber;
    shared.providerMode = context.providersMode;
    shared.siteVoicemail = context.siteVoicemail;
    // The first site's area provider goes into the shared context's siteAreaName.
    shared.siteAreaName = context.homeProvider;
    shared.billing = context.billing;
    shared.lookups = context.lookups;
    shared.costCompute = context.costCompute;
    shared.storedCost = context.storedCost;
    return shared;
}

} // namespace

QStringList scheduledColumnLabels(const ReportDataFlags& flags, int providersMode)
{
    return labelsOf(shownColumns(ReportKind::Scheduled, flags, providersMode));
}

QString scheduledTitle(const PresetDefinition& definition, const QString& account, const QString& extension)
{
    // Account is used only when the extension filter is off. For example, Title "Calls", account
    // "12" and extension "200", with both filters on, give "Calls 200".
    const bool byAccount = definition.accountFilter && !definition.extensionFilter;
    return definition.title + QLatin1Char(' ') + (byAccount ? account : extension);
}

QString FormatTotalCost(qint64 pence)
{
    return LookupService::FormatPence(pence);
}

ScheduledRowBuilder::ScheduledRowBuilder(ScheduledRowContext context)
    : m_shared(sharedContext(context), ReportKind::Scheduled)
{
}

ReportCell ScheduledRowBuilder::areaCell(const CallFields& call) const
{
    return m_shared.scheduledAreaCell(call);
}

std::optional<ReportRow> ScheduledRowBuilder::build(const CallFields& call, qint64* pence) const
{
    return m_shared.build(call, pence);
}

bool ScheduledRowBuilder::build(const CallFields& call, qint64* pence, ReportRow& row) const
{
    return m_shared.build(call, pence, row);
}

RowTally writeRows(const ScheduledRowBuilder& builder, const RowFilters& filters, int top,
                   const std::function<const CallFields*()>& next,
                   const std::function<void(const ReportRow&)>& write)
{
    // Top 5 gives a limit of 5; 0 gives no limit (qint64 max); -2 gives 0, so the loop takes no
    // call.
    const qint64 limit = top > 0 ? top : top < 0 ? 0
                                                 : std::numeric_limits<qint64>::max();
    RowTally tally;
    qint64 passes = 0;
    ReportRow cells;
    while (passes < limit) {
        cells.clear(); // lets the next call's texts take the memory of this one's
        const CallFields* const call = next();
        if (!call)
            break;
        qint64 pence = 0;
        // A call the builder passes over is skipped before passes is raised, so it takes no place
        // under Top.
        if (!builder.build(*call, &pence, cells))
            continue;
        ++passes;
        // Counted before the filters: with Top 10, if 4 of the first 10 built calls fall outside
        // the time window, 6 lines are written and the loop stops.
        if (!filters.keeps(*call))
            continue;
        write(cells);
        ++tally.rows;
        tally.pence += pence;
    }
    return tally;
}

RowFilters scheduledFilters(const QString& timeFrom, const QString& timeTo, bool outOfHours,
                            const QString& timeOpen, const QString& timeClosed)
{
    RowFilters filters = RowFilters::from(QString(), QString(), timeFrom, timeTo, outOfHours, timeOpen, timeClosed);
    filters.dropsBlankNumber = false;
    return filters;
}

} // namespace Reports
