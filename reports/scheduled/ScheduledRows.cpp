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
    shared.billing = context.billing;
    shared.lookups = context.lookups;
    shared.costCompute = context.costCompute;
    shared.storedCost = context.storedCost;
    return shared;
}

} // namespace

QStringList scheduledColumnLabels(const ReportDataFlags& f, int providersMode)
{
    QStringList labels;
    if (f.Date)
        labels << QStringLiteral("Date:");
    if (f.Time)
        labels << QStringLiteral("Time:");
    if (f.Extension)
        labels << QStringLiteral("Extension:");
    if (f.Name)
        labels << QStringLiteral("Name:");
    if (f.Duration)
        labels << QStringLiteral("Duration:");
    if (f.NumRings)
        labels << QStringLiteral("Rings:");
    if (f.Forward)
        labels << QStringLiteral("Forward:");
    if (f.Account)
        labels << QStringLiteral("Account:");
    if (f.DestNum || f.OrigNum)
        labels << QStringLiteral("Number:");
    if (f.DestNum && f.OrigNum)
        labels << QStringLiteral("From Number:");
    if (f.Area)
        labels << (providersMode == 1 ? QStringLiteral("Area:") : QStringLiteral("Provider:"));
    if (f.Site)
        labels << QStringLiteral("Site:");
    if (providersMode == 2 && !f.Internal)
        labels << QStringLiteral("Country:");
    if (f.Cost)
        labels << QStringLiteral("Cost:");
    return labels;
}

QString scheduledTitle(const PresetDefinition& definition, const QString& account, const QString& extension)
{
    const bool byAccount = definition.accountFilter && !definition.extensionFilter;
    return definition.title + QLatin1Char(' ') + (byAccount ? account : extension);
}

QString FormatTotalCost(qint64 pence)
{
    return LookupService::FormatPence(pence);
}

ScheduledRowBuilder::ScheduledRowBuilder(ScheduledRowContext context)
    : m_context(std::move(context)), m_shared(sharedContext(m_context))
{
}

ReportCell ScheduledRowBuilder::areaCell(const CallFields& call) const
{
    const QString number = (m_context.flags.DestNum ? call.DestNum : call.OrigNum).value_or(QString());
    const qsizetype length = number.trimmed().size();
    if (length <= 4)
        return ReportCell::blank();
    if (length == 6)
        return m_context.homeProvider ? ReportCell::value(*m_context.homeProvider) : ReportCell::blank();
    const LookupService& lookups = *m_context.lookups;
    if (const std::optional<QString> name = lookups.addressBookName(number))
        return ReportCell::value(*name);
    const LookupTable providers =
        m_context.providersMode == 1 ? LookupTable::AreaProviders : LookupTable::CommProviders;
    if (const std::optional<LookupRow> provider = lookups.longestPrefix(providers, number, 2))
        return ReportCell::value(provider->value);
    if (call.DestNum && !m_context.siteVoicemail.isEmpty() && *call.DestNum == m_context.siteVoicemail)
        return ReportCell::value(QStringLiteral("Voicemail"));
    return ReportCell::blank();
}

std::optional<ReportRow> ScheduledRowBuilder::build(const CallFields& call, qint64* pence) const
{
    *pence = 0;
    const ReportDataFlags& f = m_context.flags;
    if (f.DestNum && m_context.countsByNumber && call.DestNum && call.DestNum->size() == 4)
        return std::nullopt;

    ReportRow row;
    row.reserve(14);
    if (f.Date)
        row.append(ReportCell::of(call.Date));
    if (f.Time)
        row.append(ReportCell::of(call.Time));
    if (f.Extension)
        row.append(ReportCell::of(call.Extension));
    if (f.Name) {
        const std::optional<QString> name = m_context.lookups->extensionName(call.Extension.value_or(QString()));
        row.append(name ? ReportCell::value(*name) : ReportCell::blank());
    }
    if (f.Duration)
        row.append(ReportCell::of(call.Duration));
    if (f.NumRings)
        row.append(ReportCell::of(call.NumRings));
    if (f.Forward) {
        bool ok = false;
        const qlonglong forward = call.Forward.value_or(QString()).trimmed().toLongLong(&ok);
        row.append(ReportCell::yesNo(ok && forward != 0));
    }
    if (f.Account)
        row.append(ReportCell::of(call.Account));
    if (f.DestNum)
        row.append(ReportCell::of(call.DestNum));
    if (f.OrigNum)
        row.append(ReportCell::of(call.OrigNum));
    if (f.Area)
        row.append(areaCell(call));
    if (f.Site)
        row.append(ReportCell::of(call.Site));
    if (m_context.providersMode == 2 && !f.Internal)
        row.append(m_shared.countryCell(call));
    if (const std::optional<ReportCell> cost = m_shared.costCell(call, pence))
        row.append(*cost);
    return row;
}

RowTally writeRows(const ScheduledRowBuilder& builder, const RowFilters& filters, int top,
                   const std::function<std::optional<CallFields>()>& next,
                   const std::function<void(const ReportRow&)>& write)
{
    const qint64 limit = top > 0 ? top : top < 0 ? 0 : std::numeric_limits<qint64>::max();
    RowTally tally;
    qint64 passes = 0;
    while (passes < limit) {
        const std::optional<CallFields> call = next();
        if (!call)
            break;
        qint64 pence = 0;
        const std::optional<ReportRow> cells = builder.build(*call, &pence);
        if (!cells)
            continue;
        ++passes;
        if (!filters.keeps(*call))
            continue;
        write(*cells);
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
