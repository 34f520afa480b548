/*
 * Reads the opening and closing times through Settings, falling back to the defaults, and checks
 * the hh:mm form.
 */
#include "reports/common/BusinessHours.h"

#include <QRegularExpression>

namespace Reports {

namespace BusinessHours {

QString open()
{
    return Settings::textOrDefault(Setting::TimeOpen);
}

QString closed()
{
    return Settings::textOrDefault(Setting::TimeClosed);
}

bool isTimeOfDay(const QString& text)
{
    // Hours 00 to 23 and minutes 00 to 59: "23:59" passes, "24:00" and "8:30" fail.
    static const QRegularExpression form(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    return form.match(text).hasMatch();
}

} // namespace BusinessHours

} // namespace Reports
