#include "reports/options/ReportColours.h"

#include <QStringList>

namespace Reports {

namespace ReportColours {

const QList<ReportColour>& table()
{
    static const QList<ReportColour> colours = {
        {QStringLiteral("rptTC"), QStringLiteral("002001118")},
        {QStringLiteral("rptTHC"), QStringLiteral("180003000")},
        {QStringLiteral("rptTDC"), QStringLiteral("254254170")},
        {QStringLiteral("rptTBC"), QStringLiteral("162196091")},
    };
    return colours;
}

QStringList divideLines()
{
    QStringList lines;
    for (int n = 4; n <= 21; ++n)
        lines.append(QStringLiteral("Line%1").arg(n));
    return lines;
}

QString colourText(const QColor& colour)
{
    return QStringLiteral("%1%2%3")
        .arg(colour.red(), 3, 10, QLatin1Char('0'))
        .arg(colour.green(), 3, 10, QLatin1Char('0'))
        .arg(colour.blue(), 3, 10, QLatin1Char('0'));
}

std::optional<QColor> colourFromText(const QString& text)
{
    if (text.size() != 9)
        return std::nullopt;
    int parts[3];
    for (int i = 0; i < 3; ++i) {
        const QString part = text.mid(i * 3, 3);
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        parts[i] = part.toInt();
        if (parts[i] > 255)
            return std::nullopt;
    }
    return QColor(parts[0], parts[1], parts[2]);
}

QColor shownColour(const ReportColour& colour, const QString& stored)
{
    return colourFromText(stored).value_or(*colourFromText(colour.defaultText));
}

bool applies(const QColor& picked)
{
    return picked.isValid() && picked.rgb() != QColor(Qt::black).rgb();
}

} // namespace ReportColours

} // namespace Reports
