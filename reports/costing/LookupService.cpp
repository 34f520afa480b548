/*
 * Answers costing and report lookups from tables held in memory. load reads each named table's key
 * and value columns through RowReader, then fromRows hands the rows to addTable, which normalises
 * every key, builds a hash from each key to the first row holding it, and for Costs records each
 * row's rate and the Default rate. Prefix and exact look-ups normalise the asked text by the same
 * rules and probe that hash. ComputeCallCost chains billingUnits, rateFor and pence, all in
 * integer arithmetic, and FormatPence turns the pence into text. Nothing changes after building,
 * so look-ups need no locking.
 */
#include "reports/costing/LookupService.h"

#include "shared/Database.h"
#include "shared/RowReader.h"

#include <limits>

namespace Reports {

namespace {

// The Costs row that holds the standard rate, as a normalised key.
const QString DefaultKey = QStringLiteral("default");

// The largest rate read, in pence: far above any tariff.
constexpr qint64 LargestRatePence = 1'000'000'000'000;

// Only space and tab count as blanks; other whitespace such as newlines stays part of a key or
// rate text.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimmedBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// Whether a key without trailing blanks needs case folding: numbers are
// mostly digits, and only text with letters or other scripts does.
bool needsFolding(QStringView text)
{
    // Digits, lowercase ASCII and ASCII punctuation already equal their case-folded form, so a key
    // made only of them is used as it stands and nothing is allocated.
    for (QChar c : text) {
        if (c.unicode() > 127 || (c >= u'A' && c <= u'Z'))
            return true;
    }
    return false;
}

QStringView withoutTrailingBlanks(QStringView text)
{
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// The normalised form of text (lookupKey) as a view: into text itself when
// it needs no folding, else into *folded.
QStringView normalisedView(QStringView text, QString* folded)
{
    // These rules must stay the same as lookupKey's, because the index is built with lookupKey and
    // searched with this view; any difference makes stored keys and asked keys never compare
    // equal.
    text = withoutTrailingBlanks(text);
    if (needsFolding(text)) {
        *folded = text.toString().toCaseFolded();
        // The returned view points into *folded, so the caller's QString has to outlive every use
        // of the view.
        return *folded;
    }
    return text;
}

} // namespace

QString lookupKey(QStringView text)
{
    text = withoutTrailingBlanks(text);
    return needsFolding(text) ? text.toString().toCaseFolded() : text.toString();
}

std::optional<Rate> Rate::parse(QStringView text)
{
    // "1." gives whole "1" and empty decimals, ".25" gives empty whole and "25"; a lone "." leaves
    // both empty and is refused.
    text = trimmedBlanks(text);
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.left(point);
    const QStringView decimals = point < 0 ? QStringView() : text.mid(point + 1);
    if (whole.isEmpty() && decimals.isEmpty())
        return std::nullopt;
    qint64 wholePence = 0;
    for (QChar c : whole) {
        // isDigit also accepts non-ASCII digits, so the check above 127 keeps the digit arithmetic
        // to '0'..'9'.
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
        wholePence = wholePence * 10 + (c.unicode() - '0');
        // Checking after each digit stops the 64-bit total from overflowing, however long the
        // digit string is.
        if (wholePence > LargestRatePence)
            return std::nullopt;
    }
    // The first four decimals are kept; the rest decide the rounding.
    qint64 fraction = 0;
    int kept = 0;
    int firstDropped = -1;
    bool laterDropped = false;
    for (QChar c : decimals) {
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
        const int digit = c.unicode() - '0';
        if (kept < 4) {
            fraction = fraction * 10 + digit;
            ++kept;
        } else if (firstDropped < 0) {
            firstDropped = digit;
        } else if (digit != 0) {
            laterDropped = true;
        }
    }
    // Pads the kept decimals to four places, so "1.5" gives fraction 5000 and scaled 15000.
    for (; kept < 4; ++kept)
        fraction *= 10;
    Rate rate{wholePence * Scale + fraction};
    // Round half to even: "1.23456" keeps 2345, drops 6 and becomes 12346; "0.00015" keeps 1 (odd)
    // with a bare 5 and becomes 2; "0.00005" keeps 0 (even) and stays 0.
    if (firstDropped > 5 || (firstDropped == 5 && (laterDropped || (rate.scaled & 1))))
        ++rate.scaled;
    if (rate.scaled > LargestRatePence * Scale)
        return std::nullopt;
    return rate;
}

LookupService::Source LookupService::sourceOf(LookupTable table)
{
    switch (table) {
    case LookupTable::Costs:
        return {QStringLiteral("tblcosts"), QStringLiteral("Number"), QStringLiteral("Cost")};
    case LookupTable::AreaProviders:
        return {QStringLiteral("tblareaproviders"), QStringLiteral("Code"), QStringLiteral("Provider")};
    case LookupTable::CommProviders:
        return {QStringLiteral("tblcommproviders"), QStringLiteral("Code"), QStringLiteral("Provider")};
    case LookupTable::IntCodes:
        return {QStringLiteral("tblintcodes"), QStringLiteral("Code"), QStringLiteral("Country")};
    case LookupTable::Extensions:
        return {QStringLiteral("tblextensions"), QStringLiteral("ExtensionNo"), QStringLiteral("Name")};
    case LookupTable::AddressBook:
        return {QStringLiteral("tbladdressbook"), QStringLiteral("Number"), QStringLiteral("Name")};
    case LookupTable::CostCount:
        return {QStringLiteral("tblcostcount"), QStringLiteral("DataID"), QStringLiteral("Cost")};
    }
    // Reached only for a value outside the enumerators; the empty Source names no table.
    return {};
}

std::shared_ptr<const LookupService> LookupService::load(const QString& connectionName,
                                                         const QList<LookupTable>& tables, QString* error)
{
    const std::optional<SqlDialect> dialect = Database::dialect(connectionName);
    if (!dialect) {
        if (error)
            *error = QStringLiteral("The database connection is not open.");
        return nullptr;
    }
    LookupRows rows;
    for (LookupTable table : tables) {
        const Source source = sourceOf(table);
        // Read into column arrays a block of rows at a time: a value at a
        // time through the query costs the drivers far more than the row.
        // The first stored cost of a call is the one written first.
        RowReader read(connectionName);
        // Only CostCount hands the reader its ID column, so its rows arrive lowest ID first and
        // addTable keeps that row for each DataID.
        const QStringList keys = table == LookupTable::CostCount ? QStringList{dialect->name(QStringLiteral("ID"))}
                                                                 : QStringList();
        QList<LookupRow>& into = rows[table];
        if (read.open({{dialect->name(source.keyColumn), dialect->name(source.valueColumn)}, source.table, {}, {}, keys})) {
            while (read.next())
                into.append({read.string(0), read.string(1)});
        }
        // Any one table that fails ends the whole load, so the caller never gets a service with
        // some of its tables missing.
        if (read.failed()) {
            if (error)
                *error = QStringLiteral("The table %1 could not be read: %2").arg(source.table, read.lastError());
            return nullptr;
        }
    }
    return fromRows(rows);
}

std::shared_ptr<const LookupService> LookupService::fromRows(const LookupRows& rows)
{
    std::shared_ptr<LookupService> service(new LookupService());
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        service->addTable(it.key(), it.value());
    return service;
}

void LookupService::addTable(LookupTable table, const QList<LookupRow>& rows)
{
    // fromRows takes its tables from a hash, so each table is added once and m_rowRates lines up
    // with the Costs rows one by one.
    Index& index = m_tables[table];
    index.rows = rows;
    index.keys.reserve(rows.size());
    for (const LookupRow& row : rows) {
        QString key = lookupKey(row.key);
        if (table == LookupTable::Costs && key == DefaultKey) {
            if (!m_hasDefault) {
                m_hasDefault = true;
                m_defaultRate = Rate::orZero(row.value);
            }
            // An empty key is skipped when the hash is built, so the Default row stays in rows and
            // keys (keeping row numbers aligned) but can never be found.
            key.clear(); // the standard rate is no prefix
        }
        index.keys.append(key);
        // A tariff row's rate, read once: nothing for an empty Cost (the
        // standard rate applies), 0 for one that is not a rate.
        if (table == LookupTable::Costs)
            m_rowRates.append(trimmedBlanks(row.value).isEmpty() ? std::nullopt
                                                                 : std::optional<Rate>(Rate::orZero(row.value)));
    }
    // The hash is filled only once every key is in keys, so its views refer to the strings as they
    // finally stay.
    for (qsizetype i = 0; i < index.keys.size(); ++i) {
        const QString& key = index.keys.at(i);
        if (key.isEmpty())
            continue;
        if (!index.firstRow.contains({key}))
            index.firstRow.insert({key}, i); // keeps the first row of a key
        index.longestKey = qMax(index.longestKey, key.size());
        // Lengths of 64 or more get no bit; prefixRow then tries those lengths without the bit
        // test.
        if (key.size() < 64)
            index.keyLengths |= quint64(1) << key.size();
    }
}

bool LookupService::hasTable(LookupTable table) const
{
    return m_tables.count(table) != 0;
}

const LookupService::Index* LookupService::index(LookupTable table) const
{
    const auto it = m_tables.find(table);
    return it == m_tables.end() ? nullptr : &it->second;
}

std::optional<qsizetype> LookupService::firstRowOf(const Index& index, QStringView key)
{
    const auto it = index.firstRow.constFind({key});
    if (it == index.firstRow.constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<qsizetype> LookupService::prefixRow(const Index& in, QStringView number, int minimumCodeLength)
{
    QString folded;
    const QStringView whole = normalisedView(number, &folded);
    // With codes "01" and "0123" (bits 2 and 4 set) and number "012345", the loop starts at length
    // 4 and finds "0123" at once; for "0199" length 4 misses, length 3 has no bit and is skipped,
    // and length 2 finds "01".
    for (qsizetype length = qMin(whole.size(), in.longestKey); length >= qMax(1, minimumCodeLength); --length) {
        if (length < 64 && !(in.keyLengths & (quint64(1) << length)))
            continue; // no code of this length
        if (const std::optional<qsizetype> row = firstRowOf(in, whole.first(length)))
            return row;
    }
    return std::nullopt;
}

std::optional<LookupRow> LookupService::longestPrefix(LookupTable table, QStringView number,
                                                      int minimumCodeLength) const
{
    const LookupRow* row = longestPrefixRow(table, number, minimumCodeLength);
    return row ? std::optional<LookupRow>(*row) : std::nullopt;
}

const LookupRow* LookupService::longestPrefixRow(LookupTable table, QStringView number, int minimumCodeLength) const
{
    const Index* in = index(table);
    if (!in)
        return nullptr;
    const std::optional<qsizetype> row = prefixRow(*in, number, minimumCodeLength);
    return row ? &in->rows.at(*row) : nullptr;
}

std::optional<QString> LookupService::exact(LookupTable table, QStringView key) const
{
    const LookupRow* row = exactRow(table, key);
    return row ? std::optional<QString>(row->value) : std::nullopt;
}

const LookupRow* LookupService::exactRow(LookupTable table, QStringView key) const
{
    const Index* in = index(table);
    if (!in)
        return nullptr;
    QString folded;
    const QStringView normalised = normalisedView(key, &folded);
    // Empty keys are never indexed, so an empty or all-blank key is answered without probing the
    // hash.
    const std::optional<qsizetype> row = normalised.empty() ? std::nullopt : firstRowOf(*in, normalised);
    return row ? &in->rows.at(*row) : nullptr;
}

Rate LookupService::rateFor(QStringView destNum) const
{
    const Index* in = index(LookupTable::Costs);
    // Without a Costs table, or when no code begins destNum, the Default rate applies, which is 0
    // when there is no Default row.
    const std::optional<qsizetype> row = in ? prefixRow(*in, destNum, 1) : std::nullopt;
    if (!row || !m_rowRates.at(*row))
        return m_defaultRate;
    return *m_rowRates.at(*row);
}

std::optional<qint64> LookupService::billingUnits(QStringView duration, BillingUnit unit)
{
    while (!duration.isEmpty() && isBlank(duration.back()))
        duration.chop(1);
    // Only the fixed "hh:mm:ss" layout is accepted; the fields are not range-checked, so
    // "00:75:00" counts as 75 minutes.
    if (duration.size() != 8 || duration[2] != u':' || duration[5] != u':')
        return std::nullopt;
    auto twoDigits = [duration](int at) -> int {
        const QChar a = duration[at];
        const QChar b = duration[at + 1];
        if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
            return -1;
        return (a.unicode() - '0') * 10 + (b.unicode() - '0');
    };
    const int hours = twoDigits(0);
    const int minutes = twoDigits(3);
    const int seconds = twoDigits(6);
    if (hours < 0 || minutes < 0 || seconds < 0)
        return std::nullopt;
    if (unit == BillingUnit::PerMinute)
        return qint64(hours) * 60 + minutes + (seconds != 0 ? 1 : 0);
    return qint64(hours) * 3600 + qint64(minutes) * 60 + seconds;
}

qint64 LookupService::pence(qint64 units, Rate rate)
{
    if (units <= 0 || rate.scaled <= 0)
        return 0;
    constexpr qint64 Largest = std::numeric_limits<qint64>::max();
    // units x rate = units x whole pence + units x fraction / Scale, where
    // the fraction's product is small enough to stay exact.
    const qint64 wholePence = rate.scaled / Rate::Scale;
    const qint64 fraction = rate.scaled % Rate::Scale;
    qint64 total = 0;
    qint64 fractionPart = 0;
    // GCC and Clang overflow builtins; an overflow in either product or the sum gives the 64-bit
    // maximum rather than a wrapped value.
    if (__builtin_mul_overflow(units, wholePence, &total) || __builtin_mul_overflow(units, fraction, &fractionPart))
        return Largest;
    if (__builtin_add_overflow(total, fractionPart / Rate::Scale, &total))
        return Largest;
    const qint64 twiceRest = (fractionPart % Rate::Scale) * 2;
    // 3 units at 1.2346p: whole 1, fraction 2346, total 3, fractionPart 7038, twice the rest 14076
    // above Scale, so 4. 2 units at 1.25p: rest 5000 is an exact half and total 2 is even, so it
    // stays 2.
    if (twiceRest > Rate::Scale || (twiceRest == Rate::Scale && (total & 1)))
        return total == Largest ? Largest : total + 1;
    return total;
}

qint64 LookupService::ComputeCallCost(QStringView duration, QStringView destNum, BillingUnit unit) const
{
    const std::optional<qint64> units = billingUnits(duration, unit);
    if (!units)
        return 0;
    return pence(*units, rateFor(destNum));
}

QString LookupService::FormatPence(qint64 pence)
{
    const bool negative = pence < 0;
    // Negating in unsigned arithmetic also covers the most negative qint64, whose magnitude has no
    // signed form.
    quint64 magnitude = negative ? quint64(0) - quint64(pence) : quint64(pence);
    // Written backwards: two decimals, the point, then digits in threes.
    char16_t text[40];
    int at = 40;
    for (int i = 0; i < 2; ++i) {
        text[--at] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    }
    text[--at] = u'.';
    int digits = 0;
    // The do loop writes at least one digit, so values under a pound get a leading "0": -5 becomes
    // "-0.05", and 1234567 becomes "12,345.67".
    do {
        if (digits > 0 && digits % 3 == 0)
            text[--at] = u',';
        text[--at] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude > 0);
    if (negative)
        text[--at] = u'-';
    return QString(reinterpret_cast<const QChar*>(text + at), 40 - at);
}

} // namespace Reports
