#pragma once

#include <QString>

namespace Monitor {

// The program's title on its own message boxes.
inline const QString MonitorTitle = QStringLiteral("orvane_monitor");

// The program's own path, as the autostart entry names it.
QString programPath();

// The start-up: the autostart entry, the version value, the database
// settings, the hidden window with its icon, and the realtime view unless
// MonitorBar is "1". The caller has made sure no other instance runs.
// False, with the cause shown and nothing written, when the settings
// (HKLM.reg) cannot be read.
bool startMonitor();

} // namespace Monitor
