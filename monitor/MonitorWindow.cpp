/*
 * Shared window looks: a white background and a fixed size.
 */
#include "monitor/MonitorWindow.h"

#include <QPalette>
#include <QWidget>

namespace Monitor {

namespace MonitorWindow {

void paintWhite(QWidget* window)
{
    // Without automatic filling, the palette's Window colour would not be painted behind the
    // controls.
    window->setAutoFillBackground(true);
    QPalette white = window->palette();
    white.setColor(QPalette::Window, Qt::white);
    window->setPalette(white);
}

void setUpFixedWhite(QWidget* window)
{
    // Takes the current size, so call it after setupUi.
    window->setFixedSize(window->size());
    paintWhite(window);
}

} // namespace MonitorWindow

} // namespace Monitor
