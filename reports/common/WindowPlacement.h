#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace Reports {

// Where the reports tool's windows appear. A window opens centred on its
// screen the first time it is shown in a run; shown again (after being
// hidden, or unloaded and loaded again) it comes back where it was left,
// kept on the screen. Positions are those of the window's frame.
namespace WindowPlacement {

// The first place of a window of that frame size: centred in the screen's
// available area; a window larger than the area starts at its top left.
QPoint centred(const QSize& frame, const QRect& available);

// A window left at `left`, moved just as far as needed to lie inside the
// available area (its top left always inside, so its title bar can be reached).
QPoint within(const QPoint& left, const QSize& frame, const QRect& available);

// Places the window each time it is shown and remembers where it was left
// each time it is hidden, under its objectName (its class name in the form
// registry).
void manage(QWidget* window);

// Where the window of that name was last left in this run, if anywhere.
std::optional<QPoint> remembered(const QString& name);
// Forgets every remembered place (tests start afresh).
void forgetAll();

} // namespace WindowPlacement

} // namespace Reports
