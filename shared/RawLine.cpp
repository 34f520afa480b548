/*
 * Strips record ends and marks from stored row text: CR, LF and NUL either from the end only or
 * from anywhere, and every "#" and "?".
 */
#include "shared/RawLine.h"

namespace RawLine {

QString withoutLineEnd(const QString& text)
{
    qsizetype end = text.size();
    // Example: "AB\r\n" stops at 2, giving "AB".
    while (end > 0 && isLineEnd(text.at(end - 1)))
        --end;
    return text.left(end);
}

QString withoutLineEnds(const QString& text)
{
    QString cleaned = text;
    cleaned.removeIf([](QChar c) { return isLineEnd(c); });
    return cleaned;
}

QString withoutMarks(const QString& text)
{
    QString cleaned = text;
    cleaned.remove(QLatin1Char('#'));
    cleaned.remove(QLatin1Char('?'));
    return cleaned;
}

QString asLayoutCutsIt(const QString& data)
{
    return withoutMarks(withoutLineEnd(data));
}

} // namespace RawLine
