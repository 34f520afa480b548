#include "reports/common/BusinessHours.h"

#include "shared/modReg.h"

#include <QRegularExpression>

namespace Reports {

namespace BusinessHours {

namespace {
QString storedOr(const char* name, const QString& fallback)
{
    const QString stored = readProductValue(QLatin1String(name));
    return stored.isEmpty() ? fallback : stored;
}
} // namespace

QString open()
{
    return storedOr("TimeOpen", DefaultOpen);
}

QString closed()
{
    return storedOr("TimeClosed", DefaultClosed);
}

bool isTimeOfDay(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    return form.match(text).hasMatch();
}

} // namespace BusinessHours

} // namespace Reports
