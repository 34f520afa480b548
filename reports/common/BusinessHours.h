#pragma once

#include "shared/Settings.h"

#include <QString>

namespace Reports {

// The business hours of the out-of-hours reports, TimeOpen and TimeClosed.
// A value never set (the installation writes neither) means the default the
// options window shows, so "out of hours" is never "every call".
namespace BusinessHours {

inline const QString DefaultOpen = QString::fromUtf8(Settings::definition(Setting::TimeOpen).whenEmpty);
inline const QString DefaultClosed = QString::fromUtf8(Settings::definition(Setting::TimeClosed).whenEmpty);

// The stored value, or its default when it is empty.
QString open();
QString closed();

// A time of day as hh:mm, two digits each ("08:30"; "8:30" is not): the
// report runs compare the digits as text, so only this form orders right.
bool isTimeOfDay(const QString& text);

} // namespace BusinessHours

} // namespace Reports
