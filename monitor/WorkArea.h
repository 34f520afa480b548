#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace Monitor {

// The desktop work area of the primary screen in pixels: the screen less
// the panels.
QRect GetDesktopRectt();

// Where a window of that frame size stands at the bottom right of the work
// area, the area's own left and top counted.
QPoint bottomRightIn(const QRect& workArea, const QSize& frame);
// The sidebar's frame: width wide, the area's full height at its right edge.
QRect rightEdgeIn(const QRect& workArea, int width);

// The difference between a window's frame and its client area (nothing
// until the window system has framed it).
QSize frameExtra(const QWidget* window);

} // namespace Monitor
