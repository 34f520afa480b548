/*
 * Builds a custom report's cells call by call. The constructor parses the typed bounds and
 * duration once. cell applies each ticked column's rule to one call field and returns nothing when
 * that column's filter rejects the call, and build stops at the first rejection. The column list
 * comes from shownColumns, so labels, cells and fieldsRead all walk the same ticked columns in the
 * same order.
 */
#include "reports/reports/CustomReportRows.h"

namespace Reports {

namespace {

// The common cell: the value, "&nbsp;" when it is empty.
ReportCell valueOrBlank(const std::optional<QString>& stored)
{
    const QString& value = textOf(stored);
    return value.isEmpty() ? ReportCell::blank() : ReportCell::view(value);
}

// A cell whose empty value is "&nbsp;" only while its filter is not set.
ReportCell filteredCell(const std::optional<QString>& stored, bool filterSet)
{
    const QString& value = textOf(stored);
    if (value.isEmpty())
        return filterSet ? ReportCell::value(QString()) : ReportCell::blank();
    return ReportCell::view(value);
}

bool flagSet(const std::optional<QString>& stored)
{
    // Most flags are stored as one digit.
    if (stored && stored->size() == 1)
        return stored->front() == u'1';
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
    : m_request(request), m_columns(shownColumns(request.columns)), m_lookups(std::move(lookups))
{
    // Bounds and the typed duration are parsed here once rather than for each call. Empty text
    // leaves them nothing, and so does text the parsers cannot read.
    if (!request.startDate.isEmpty())
        m_startDay = dayMonthYear(request.startDate);
    if (!request.endDate.isEmpty())
        m_endDay = dayMonthYear(request.endDate);
    if (!request.duration.isEmpty())
        m_duration = durationSeconds(request.duration);
}

QStringList CustomRowBuilder::labels() const
{
    return labelsOf(m_columns);
}

std::optional<ReportCell> CustomRowBuilder::cell(const ShownColumn& column, const CallFields& call) const
{
    const CustomReportRequest& r = m_request;
    // column.field is a pointer to the CallFields member that this column reads.
    const std::optional<QString>& field = call.*column.field;
    switch (column.cell) {
    case CellRule::NameSkippingTrunks: {
        const QString& extension = textOf(field);
        // A call whose extension starts with "T" or "t" belongs to a trunk, and the whole row is
        // dropped.
        if (extension.startsWith(QLatin1Char('T'), Qt::CaseInsensitive))
            return std::nullopt;
        const std::optional<QString> name =
            m_lookups && !extension.isEmpty() ? m_lookups->extensionName(extension) : std::nullopt;
        return name ? ReportCell::value(*name) : ReportCell::blank();
    }
    case CellRule::DateWithin: {
        // Only parsed bounds count. When neither date text could be read, every call passes and
        // the stored value is shown unfiltered.
        const bool bounded = m_startDay || m_endDay;
        if (bounded) {
            const std::optional<QDate> day = dayMonthYear(textOf(field).trimmed());
            if (!day || (m_startDay && *day < *m_startDay) || (m_endDay && *day > *m_endDay))
                return std::nullopt;
        }
        return filteredCell(field, bounded);
    }
    case CellRule::DurationCompared: {
        const bool filtered = !r.duration.isEmpty();
        if (filtered) {
            const int seconds = durationSeconds(textOf(field)).value_or(0);
            const int typed = m_duration.value_or(0);
            // Greater wins when both choices are set. With a typed 00:01:00 (60 s) and Greater, a
            // 00:01:00 call is dropped because it is not longer, and a 00:01:01 call is kept. A
            // typed duration that could not be parsed compares as 0.
            const bool keeps = r.greater ? seconds > typed : r.less && seconds < typed;
            if (!keeps)
                return std::nullopt;
        }
        return filteredCell(field, filtered);
    }
    case CellRule::ExtensionEquals:
    case CellRule::AccountEquals: {
        const QString& typed = column.cell == CellRule::ExtensionEquals ? r.extension : r.account;
        const bool filtered = !typed.isEmpty();
        if (filtered && !equalsIgnoringCase(field, typed))
            return std::nullopt;
        return filteredCell(field, filtered);
    }
    case CellRule::FlagIsOne:
        return ReportCell::yesNo(flagSet(field));
    case CellRule::TrunkNotZero:
        // Any text other than exactly "0", an empty one included, shows yes.
        return ReportCell::yesNo(textOf(field) != QLatin1String("0"));
    case CellRule::ValueOrBlank:
    // The preset and scheduled reports' rules (RowBuilder): no custom column has one.
    case CellRule::Stored:
    case CellRule::BlankWhenSummed:
    case CellRule::ExtensionName:
    case CellRule::Forwarded:
    case CellRule::DestinationWithAreaCode:
    case CellRule::PresetArea:
    case CellRule::ScheduledArea:
    case CellRule::Country:
    case CellRule::Cost:
        return valueOrBlank(field);
    }
    Q_UNREACHABLE(); // every rule returns above
}

std::optional<ReportRow> CustomRowBuilder::build(const CallFields& call) const
{
    ReportRow row;
    if (!build(call, row))
        return std::nullopt;
    // The other overload's cells view the call's texts and hold only until the call changes. This
    // row goes through ownTexts before it is returned.
    ownTexts(row);
    return row;
}

bool CustomRowBuilder::build(const CallFields& call, ReportRow& row) const
{
    row.clear(); // keeps its memory
    row.reserve(m_columns.size());
    for (const ShownColumn& column : m_columns) {
        std::optional<ReportCell> made = cell(column, call);
        // Returning at the first rejected column leaves row holding only the cells built so far.
        // The run then writes nothing for this call.
        if (!made)
            return false;
        row.append(std::move(*made));
    }
    return true;
}

QList<CallField> CustomRowBuilder::fieldsRead() const
{
    // The run passes this list to CallRows::readOnly, so only these fields are fetched.
    return fieldsOf(m_columns);
}

} // namespace Reports
