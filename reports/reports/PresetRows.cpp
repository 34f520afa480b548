/*
 * Turns one call record into the cells of a report row, and decides whether a call passes the
 * filters that the statement leaves out. RowFilters::from reads the window's date and time texts
 * once, and keeps() then tests each call against them. RowBuilder fixes its shown columns from the
 * report kind and the run's flags when it is built. build() walks those columns and asks cell()
 * for each one; cell() dispatches on the column's rule, either to the stored value or to the
 * destination, area, country and cost helpers, which read the shared RowContext and its lookups.
 * Cells view the call's texts, so a row is written before the next call is read, or is given its
 * own copies.
 */
#include "reports/reports/PresetRows.h"

#include "reports/reports/PresetReportRequest.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>

namespace Reports {

// The plain-digit path runs first. Anything else, such as a sign ("-5", "+7") or a 19-digit value,
// goes to toLongLong, which also rejects a value that overflows.
std::optional<qlonglong> wholeNumber(QStringView text)
{
    text = text.trimmed();
    // Up to 18 digits cannot overflow.
    if (!text.isEmpty() && text.size() <= 18
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        qlonglong value = 0;
        for (const QChar c : text)
            value = value * 10 + (c.unicode() - u'0');
        return value;
    }
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// An absent, unreadable or zero flag gives false: "1" and "-1" are internal, while "0" and "yes"
// are not.
bool CallFields::internalCall() const
{
    if (!Internal)
        return false;
    const std::optional<qlonglong> flag = wholeNumber(*Internal);
    return flag && *flag != 0;
}

// Traced: "8:05" gives 80500 and "23:59:59" gives 235959. "24:00" gives nothing because of the
// range check, and "8:5" gives nothing because of the pattern.
std::optional<int> TimeNo(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    const int seconds = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
    if (hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    return hours * 10000 + minutes * 100 + seconds;
}

RowFilters RowFilters::from(const QString& startDate, const QString& endDate, const QString& timeFrom,
                            const QString& timeTo, bool outOfHours, const QString& open, const QString& closed)
{
    RowFilters filters;
    filters.startDate = dayMonthYear(startDate);
    filters.endDate = dayMonthYear(endDate);
    // A window needs both ends: when either time does not read, neither is set, and keeps()
    // applies no time window.
    const std::optional<int> from = TimeNo(timeFrom);
    const std::optional<int> to = TimeNo(timeTo);
    if (from && to) {
        filters.timeFrom = from;
        filters.timeTo = to;
    }
    filters.outOfHours = outOfHours;
    filters.businessOpen = open;
    filters.businessClosed = closed;
    return filters;
}

bool RowFilters::keeps(const CallFields& call) const
{
    if (startDate || endDate) {
        const std::optional<QDate> day = dayMonthYear(call.Date.value_or(QString()));
        if (!day)
            return false;
        if ((startDate && *day < *startDate) || (endDate && *day > *endDate))
            return false;
    }
    // Both ends are exclusive: with 08:00 to 17:00 (80000 and 170000), a call at 08:00:00 is
    // dropped and one at 08:00:01 is kept.
    if (timeFrom && timeTo) {
        const std::optional<int> time = TimeNo(call.Time.value_or(QString()));
        if (!time || !(*timeFrom < *time && *time < *timeTo))
            return false;
    }
    // Out of hours keeps only calls before opening or after closing, comparing texts with the
    // colons removed. With open "08:30", a call at "07:15:00" is kept ("071500" < "0830"), but one
    // at "08:30:00" is not, since the longer "083000" sorts after "0830".
    if (outOfHours) {
        const auto digits = [](QString text) { return text.remove(QLatin1Char(':')); };
        const QString time = digits(call.Time.value_or(QString()));
        if (!(time.compare(digits(businessOpen), Qt::CaseInsensitive) < 0
              || time.compare(digits(businessClosed), Qt::CaseInsensitive) > 0))
            return false;
    }
    return !dropsBlankNumber || !QStringView(textOf(call.DestNum)).trimmed().isEmpty();
}

// Every character except "." and "," is kept, so "1,234.56" gives 123456. A text that then does
// not read as a whole number gives 0.
qint64 RowBuilder::storedPence(const QString& cost)
{
    QVarLengthArray<QChar, 32> digits;
    for (const QChar c : cost) {
        if (c != u'.' && c != u',')
            digits.append(c);
    }
    return wholeNumber(QStringView(digits.constData(), digits.size())).value_or(0);
}

// A NULL number gives a Null cell and an empty one gives a Blank cell. A non-internal number of up
// to six characters is taken as local and gets the area prefix, so "01632" and "123456" make
// "01632123456".
ReportCell RowBuilder::destinationCell(const CallFields& call) const
{
    if (!call.DestNum)
        return ReportCell::null();
    const QString& number = *call.DestNum;
    if (number.isEmpty())
        return ReportCell::blank();
    if (number.size() <= 6 && !call.internalCall())
        return ReportCell::value(m_context.areaPrefix + number);
    return ReportCell::viewOf(call.DestNum);
}

// m_columns is built from m_context.flags after the move, which relies on m_context being declared
// before m_columns.
RowBuilder::RowBuilder(RowContext context, ReportKind kind)
    : m_context(std::move(context)), m_columns(shownColumns(kind, m_context.flags, m_context.providerMode))
{
}

ReportCell RowBuilder::areaCell(const CallFields& call) const
{
    return areaCell(call, {1, true});
}

ReportCell RowBuilder::scheduledAreaCell(const CallFields& call) const
{
    return areaCell(call, {2, false});
}

// The order matters. Up to four trimmed characters gives a blank cell, and exactly six gives the
// site's own area name. Otherwise the cell takes an exact address-book name, then the longest
// provider prefix (at least two characters in areas mode, else reading.shortestCarrierCode), and
// only then the voicemail test.
ReportCell RowBuilder::areaCell(const CallFields& call, AreaReading reading) const
{
    const std::optional<QString>& looked = m_context.flags.DestNum ? call.DestNum : call.OrigNum;
    if (!looked)
        return ReportCell::blank();
    const qsizetype length = QStringView(*looked).trimmed().size();
    if (length <= 4)
        return ReportCell::blank();
    if (length == 6)
        return m_context.siteAreaName ? ReportCell::value(*m_context.siteAreaName) : ReportCell::blank();
    const LookupService& lookups = *m_context.lookups;
    if (const LookupRow* name = lookups.exactRow(LookupTable::AddressBook, *looked))
        return ReportCell::view(name->value);
    const bool areas = m_context.providerMode == 1;
    if (const LookupRow* provider =
            lookups.longestPrefixRow(areas ? LookupTable::AreaProviders : LookupTable::CommProviders, *looked,
                                     areas ? 2 : reading.shortestCarrierCode))
        return ReportCell::view(provider->value);
    const QString& voicemail = m_context.siteVoicemail;
    // The voicemail test reads DestNum whichever number was looked up; the preset reading also
    // matches when both the VM and DestNum are empty.
    const bool toVoicemail = call.DestNum
        && (reading.voicemailInEitherCase
                ? call.DestNum->compare(voicemail, Qt::CaseInsensitive) == 0
                : !voicemail.isEmpty() && *call.DestNum == voicemail);
    return toVoicemail ? ReportCell::value(QStringLiteral("Voicemail")) : ReportCell::blank();
}

ReportCell RowBuilder::countryCell(const CallFields& call) const
{
    const QString& number = textOf(call.DestNum);
    if (number.isEmpty())
        return ReportCell::blank();
    // A number starting with "0" or of up to six characters counts as domestic. Other numbers take
    // the country of their longest international-code prefix, and an empty match gives a blank
    // cell.
    if (number.startsWith(QLatin1Char('0')) || number.size() <= 6)
        return ReportCell::value(QStringLiteral("GBR"));
    const LookupRow* code = m_context.lookups->longestPrefixRow(LookupTable::IntCodes, number);
    if (code && !code->value.isEmpty())
        return ReportCell::view(code->value);
    return ReportCell::blank();
}

// *pence is zeroed first, so every path, including the ones that give no cell, reports what it
// adds.
std::optional<ReportCell> RowBuilder::costCell(const CallFields& call, qint64* pence) const
{
    *pence = 0;
    if (!m_context.flags.Cost || call.internalCall())
        return std::nullopt;
    const QString costCompute = m_context.costCompute ? m_context.costCompute() : QString();
    const LookupService& lookups = *m_context.lookups;
    // An empty CostCompute or "1" uses the call's stored cost by its ID, taken from the storedCost
    // callback when it is set, else from the lookups; a call without one shows 0.00 and adds
    // nothing. Any other value prices the call from its duration and number.
    if (costCompute.isEmpty() || costCompute == QLatin1String("1")) {
        const QString& id = textOf(call.ID);
        const std::optional<QString> stored =
            m_context.storedCost ? m_context.storedCost(id) : lookups.storedCost(id);
        if (!stored)
            return ReportCell::amount(QStringLiteral("0.00"));
        *pence = storedPence(*stored);
        return ReportCell::amount(*stored);
    }
    const QString& duration = textOf(call.Duration);
    // A zero duration shows 0.00 without being priced.
    if (duration == QLatin1String("00:00:00"))
        return ReportCell::amount(QStringLiteral("0.00"));
    *pence = lookups.ComputeCallCost(duration, textOf(call.DestNum), m_context.billing);
    return ReportCell::amount(LookupService::FormatPence(*pence));
}

std::optional<ReportCell> RowBuilder::cell(const ShownColumn& column, const CallFields& call, qint64* pence) const
{
    // column.field points to the CallFields member the column reads; columns may share one, as the
    // Name column reads Extension.
    const std::optional<QString>& field = call.*column.field;
    switch (column.cell) {
    case CellRule::Stored:
        return ReportCell::viewOf(field);
    case CellRule::BlankWhenSummed:
        return m_context.flags.Sum ? ReportCell::blank() : ReportCell::viewOf(field);
    case CellRule::ExtensionName: {
        const LookupRow* name = m_context.lookups->exactRow(LookupTable::Extensions, textOf(field));
        return name ? ReportCell::view(name->value) : ReportCell::blank();
    }
    case CellRule::Forwarded: {
        const std::optional<qlonglong> forward = wholeNumber(textOf(field));
        return ReportCell::yesNo(forward && *forward != 0);
    }
    case CellRule::DestinationWithAreaCode:
        return destinationCell(call);
    case CellRule::PresetArea:
        return areaCell(call);
    case CellRule::ScheduledArea:
        return scheduledAreaCell(call);
    case CellRule::Country:
        return countryCell(call);
    case CellRule::Cost:
        return costCell(call, pence);
    // The custom report's rules (CustomRowBuilder): the field as stored.
    case CellRule::NameSkippingTrunks:
    case CellRule::DateWithin:
    case CellRule::ValueOrBlank:
    case CellRule::DurationCompared:
    case CellRule::ExtensionEquals:
    case CellRule::AccountEquals:
    case CellRule::FlagIsOne:
    case CellRule::TrunkNotZero:
        return ReportCell::of(field);
    }
    Q_UNREACHABLE(); // every rule returns above
}

std::optional<ReportRow> RowBuilder::build(const CallFields& call, qint64* pence) const
{
    ReportRow row;
    if (!build(call, pence, row))
        return std::nullopt;
    // The in-place build leaves cells viewing the call's texts; ownTexts copies them so the
    // returned row can outlive call.
    ownTexts(row);
    return row;
}

bool RowBuilder::build(const CallFields& call, qint64* pence, ReportRow& row) const
{
    *pence = 0;
    row.clear(); // keeps its memory
    // In the count-by-number summary, a four-character destination is left out entirely, before
    // any cell is made or any cost counted.
    if (m_context.flags.DestNum && m_context.countsByNumber && call.DestNum && call.DestNum->size() == 4)
        return false;

    // The cells are put in place: an append to the list for each one costs
    // more than most cells' making.
    row.resize(m_columns.size());
    ReportCell* const cells = row.data();
    qsizetype made = 0;
    for (const ShownColumn& column : m_columns) {
        if (std::optional<ReportCell> one = cell(column, call, pence))
            cells[made++] = std::move(*one);
    }
    // A column whose cell() gives nothing, such as the cost of an internal call, leaves no gap:
    // the row shrinks to the cells actually made.
    row.resize(made);
    return true;
}

} // namespace Reports
