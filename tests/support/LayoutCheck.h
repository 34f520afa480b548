#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

class QWidget;

// What a look at a window's screenshot checks, done by code: every visible
// control lies inside its window and inside the tab page or frame that holds
// it, no two visible controls of one holder overlap, and no label's or
// button's text needs more room than the control gives it (cut text),
// measured with the control's own font against its contents rect.
//
// Thin lines (a frame no more than 3 pixels across) that cross each other
// are a drawing, not an overlap.
//
// Holders are plain widgets, frames, group boxes, the current page of a tab
// widget and of a stacked widget; every other widget is a control, whose own
// parts (a combo box's editor, a list's scroll bars) are not looked into.
//
//   EXPECT_TRUE(LayoutCheck::soundLayout(window, "Form4", {{"Label11", "Frame1", "lies behind the frame"}}));
namespace LayoutCheck {

// A placement the window makes on purpose, and why: two controls (by
// objectName, either order) that lie over each other, or, with second
// empty, a control that lies outside its holder (out of sight).
struct Placement {
    QString first;
    QString second;
    QString reason;
};

// One line per fault found in window as it is shown now.
QStringList faults(QWidget* window, const QList<Placement>& placed = {});

// Saves the window's picture as name (see Screenshot.h) and passes when
// faults() finds none; else fails with the faults.
//
//   EXPECT_TRUE(LayoutCheck::soundLayout(window, "Form16-list"));
::testing::AssertionResult soundLayout(QWidget* window, const QString& name, const QList<Placement>& placed = {});

} // namespace LayoutCheck
