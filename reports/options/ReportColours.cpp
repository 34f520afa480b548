/*
 * Converts the report colours between QColor and their nine-digit stored text, and supplies their
 * installed defaults, the divide-line names and the rule for applying a picked colour.
 */
#include "reports/options/ReportColours.h"

#include <QStringList>

namespace Reports {

namespace ReportColours {

const QList<Setting>& settings()
{
    static const QList<Setting> colours = {Setting::ReportTitleColour, Setting::ReportHeadingColour,
                                           Setting::ReportDetailColour, Setting::ReportBorderColour};
    return colours;
}

QColor defaultColour(Setting colour)
{
    // The result is dereferenced without a check, so each colour setting's installedText must be
    // valid colour text.
    return *colourFromText(QLatin1String(Settings::definition(colour).installedText));
}

QStringList divideLines()
{
    QStringList lines;
    // Gives Line4 through Line21, 18 names.
    for (int n = 4; n <= 21; ++n)
        lines.append(QStringLiteral("Line%1").arg(n));
    return lines;
}

QString colourText(const QColor& colour)
{
    // Each part is padded with zeros to three digits, so red 2 gives "002".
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
            // Digits only, so a sign or a space rejects the text.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        parts[i] = part.toInt();
        // Example: "256000000" passes the digit check but fails here.
        if (parts[i] > 255)
            return std::nullopt;
    }
    return QColor(parts[0], parts[1], parts[2]);
}

QColor shownColour(Setting colour, const QString& stored)
{
    // An empty or malformed stored text shows the installed default.
    return colourFromText(stored).value_or(defaultColour(colour));
}

bool applies(const QColor& picked)
{
    // Compares rgb(), which is always opaque, so a black of any alpha is refused.
    return picked.isValid() && picked.rgb() != QColor(Qt::black).rgb();
}

} // namespace ReportColours

} // namespace Reports
