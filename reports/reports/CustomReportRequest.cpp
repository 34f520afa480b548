/*
 * Checks a custom report request before it runs and converts its typed duration and extension into
 * the forms the run compares.
 */
#include "reports/reports/CustomReportRequest.h"

#include <QRegularExpression>

namespace Reports {

std::optional<QString> validate(const CustomReportRequest& request)
{
    if (request.shows(CustomColumn::Date)) {
        // The date check runs first, so a bad date is reported even when the duration is also
        // wrong.
        if (const auto failure = dateRangeFailure(request.startDate, request.endDate))
            return failure->message;
    }
    if (request.shows(CustomColumn::Duration) && !request.duration.isEmpty() && !durationSeconds(request.duration))
        return DurationFormatMessage;
    return std::nullopt;
}

std::optional<int> durationSeconds(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):([0-5]\\d):([0-5]\\d)$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // Hours take one or two digits, and minutes and seconds 00 to 59. For example, " 1:02:03 "
    // gives 3600 + 120 + 3 = 3723.
    return match.captured(1).toInt() * 3600 + match.captured(2).toInt() * 60 + match.captured(3).toInt();
}

QString paddedExtension(const QString& text)
{
    return text.size() == 3 ? QLatin1Char('0') + text : text;
}

} // namespace Reports
