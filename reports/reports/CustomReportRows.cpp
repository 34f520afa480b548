#include "reports/reports/CustomReportRows.h"

namespace Reports {

namespace {

QString textOf(const std::optional<QString>& stored)
{
    return stored.value_or(QString());
}

// The common cell: the value, "&nbsp;" when it is empty.
ReportCell valueOrBlank(const std::optional<QString>& stored)
{
    const QString value = textOf(stored);
    return value.isEmpty() ? ReportCell::blank() : ReportCell::value(value);
}

// A cell whose empty value is "&nbsp;" only while its filter is not set.
ReportCell filteredCell(const std::optional<QString>& stored, bool filterSet)
{
    const QString value = textOf(stored);
    if (value.isEmpty())
        return filterSet ? ReportCell::value(QString()) : ReportCell::blank();
    return ReportCell::value(value);
}

bool flagSet(const std::optional<QString>& stored)
{
    bool number = false;
    const int value = textOf(stored).trimmed().toInt(&number);
    return number && value == 1;
}

bool equalsIgnoringCase(const std::optional<QString>& stored, const QString& wanted)
{
    return textOf(stored).compare(wanted, Qt::CaseInsensitive) == 0;
}

} // namespace

CustomRowBuilder::CustomRowBuilder(const CustomReportRequest& request, std::shared_ptr<const LookupService> lookups)
    : m_request(request), m_lookups(std::move(lookups))
{
    if (!request.startDate.isEmpty())
        m_startDay = dayMonthYear(request.startDate);
    if (!request.endDate.isEmpty())
        m_endDay = dayMonthYear(request.endDate);
    if (!request.duration.isEmpty())
        m_duration = durationSeconds(request.duration);
}

QStringList CustomRowBuilder::labels() const
{
    QStringList labels;
    for (int i = 0; i < CustomColumnCount; ++i) {
        if (m_request.columns[i])
            labels << customColumn(i).label;
    }
    return labels;
}

std::optional<ReportRow> CustomRowBuilder::build(const CallFields& call) const
{
    const CustomReportRequest& r = m_request;
    ReportRow row;
    row.reserve(CustomColumnCount);
    if (r.shows(CustomColumn::ExtensionName)) {
        const QString extension = textOf(call.Extension);
        if (extension.startsWith(QLatin1Char('T'), Qt::CaseInsensitive))
            return std::nullopt;
        const std::optional<QString> name =
            m_lookups && !extension.isEmpty() ? m_lookups->extensionName(extension) : std::nullopt;
        row << (name ? ReportCell::value(*name) : ReportCell::blank());
    }
    if (r.shows(CustomColumn::Date)) {
        const bool bounded = m_startDay || m_endDay;
        if (bounded) {
            const std::optional<QDate> day = dayMonthYear(textOf(call.Date).trimmed());
            if (!day || (m_startDay && *day < *m_startDay) || (m_endDay && *day > *m_endDay))
                return std::nullopt;
        }
        row << filteredCell(call.Date, bounded);
    }
    if (r.shows(CustomColumn::Time))
        row << valueOrBlank(call.Time);
    if (r.shows(CustomColumn::Duration)) {
        const bool filtered = !r.duration.isEmpty();
        if (filtered) {
            const int seconds = durationSeconds(textOf(call.Duration)).value_or(0);
            const int typed = m_duration.value_or(0);
            const bool keeps = r.greater ? seconds > typed : r.less && seconds < typed;
            if (!keeps)
                return std::nullopt;
        }
        row << filteredCell(call.Duration, filtered);
    }
    if (r.shows(CustomColumn::ExtensionNumber)) {
        const bool filtered = !r.extension.isEmpty();
        if (filtered && !equalsIgnoringCase(call.Extension, r.extension))
            return std::nullopt;
        row << filteredCell(call.Extension, filtered);
    }
    if (r.shows(CustomColumn::Rings))
        row << valueOrBlank(call.NumRings);
    if (r.shows(CustomColumn::OriginalNumber))
        row << valueOrBlank(call.OrigNum);
    if (r.shows(CustomColumn::DestinationNumber))
        row << valueOrBlank(call.DestNum);
    if (r.shows(CustomColumn::InternalCall))
        row << ReportCell::yesNo(flagSet(call.Internal));
    if (r.shows(CustomColumn::Speedcall))
        row << ReportCell::yesNo(flagSet(call.Speedcall));
    if (r.shows(CustomColumn::Forwarded))
        row << ReportCell::yesNo(flagSet(call.Forward));
    if (r.shows(CustomColumn::TrunkCall))
        row << ReportCell::yesNo(textOf(call.Trunk) != QLatin1String("0"));
    if (r.shows(CustomColumn::AccountCode)) {
        const bool filtered = !r.account.isEmpty();
        if (filtered && !equalsIgnoringCase(call.Account, r.account))
            return std::nullopt;
        row << filteredCell(call.Account, filtered);
    }
    return row;
}

} // namespace Reports
