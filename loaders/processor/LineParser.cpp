/*
 * Shared helpers for the line parsers: blank tests and trimming by spaces only, placing a
 * year-less date in its capture year, the unanswered-call test with its default fields, and
 * 1-based column cutting.
 */
#include "loaders/processor/LineParser.h"

namespace Processor {

namespace LineRules {

bool isBlank(const QString& text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && !RawLine::isLineEnd(c))
            return false;
    }
    return true;
}

QString trimBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

QString dateInCaptureYear(const QString& month, const QString& day, const QDateTime& captured)
{
    const QDate capturedDay = captured.date();
    int year = capturedDay.year();
    bool monthOk = false;
    bool dayOk = false;
    const int m = month.toInt(&monthOk);
    const int d = day.toInt(&dayOk);
    // Month and day are compared as numbers. For example, month "12" and day "31" captured on
    // 2024-01-01 give 12 > 1, so the year becomes 2023. If either text is not a number, the
    // capture year stays.
    if (monthOk && dayOk && (m > capturedDay.month() || (m == capturedDay.month() && d > capturedDay.day())))
        --year;
    return QStringLiteral("%1/%2/%3").arg(day, month, QString::number(year).rightJustified(4, QLatin1Char('0')));
}

bool isUnanswered(const ParsedCall& fields)
{
    return fields.Duration == QLatin1String("00:00:00") && trimBlanks(fields.NumRings) == QLatin1String("000");
}

void fillUnansweredDefaults(ParsedCall& fields)
{
    const auto fill = [](QString& field, const char* value) {
        // Only empty fields get a default; a field holding blanks keeps them.
        if (field.isEmpty())
            field = QLatin1String(value);
    };
    fill(fields.Date, "00/00/0000");
    fill(fields.Duration, "00:00:00");
    fill(fields.Time, "00:00");
    fill(fields.Extension, "0000");
    fill(fields.NumRings, "000");
    fill(fields.Dialled, "0");
}

QString mid1(const QString& text, int start, int count)
{
    // A start below 1 or past the end gives empty text, so a short line yields empty fields
    // instead of failing. For example, mid1("abcdef", 3, 2) gives "cd".
    if (start < 1 || start > text.size())
        return {};
    return count < 0 ? text.mid(start - 1) : text.mid(start - 1, count);
}

} // namespace LineRules

} // namespace Processor
