#include "shared/RawLine.h"

namespace RawLine {

namespace {
bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0);
}
} // namespace

QString withoutLineEnd(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && isLineEnd(text.at(end - 1)))
        --end;
    return text.left(end);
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
