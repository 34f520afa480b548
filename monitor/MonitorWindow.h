#pragma once

class QWidget;

namespace Monitor {

// The looks the monitor's windows share.
namespace MonitorWindow {

// A white background behind the window's controls.
void paintWhite(QWidget* window);

// A white window that keeps the size its .ui file gives it.
void setUpFixedWhite(QWidget* window);

} // namespace MonitorWindow

} // namespace Monitor
