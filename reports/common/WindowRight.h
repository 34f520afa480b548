#pragma once

#include <QString>

class QWidget;

namespace Reports {

// A window shown, by whatever way, to a user without its right: as soon as
// it shows it says so (notPermitted) and unloads itself, so its query-unload
// brings back the window it came from.
void closeWhenShownWithoutRight(QWidget* window, const QString& notPermitted);

} // namespace Reports
