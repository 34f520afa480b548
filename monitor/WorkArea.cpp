/*
 * Gives the primary screen's work area and places windows inside it.
 */
#include "monitor/WorkArea.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace Monitor {

QRect GetDesktopRectt()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // 1024x768 is used when no primary screen is known.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QPoint bottomRightIn(const QRect& workArea, const QSize& frame)
{
    // Example: in a work area at (0,0) of 1024x738, a 300x200 frame goes to (724, 538).
    return {workArea.left() + workArea.width() - frame.width(), workArea.top() + workArea.height() - frame.height()};
}

QRect rightEdgeIn(const QRect& workArea, int width)
{
    return {workArea.left() + workArea.width() - width, workArea.top(), width, workArea.height()};
}

QSize frameExtra(const QWidget* window)
{
    return window->frameGeometry().size() - window->geometry().size();
}

} // namespace Monitor
