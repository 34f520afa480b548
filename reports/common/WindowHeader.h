#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QWidget;

namespace Reports {

// The frame and head of the reports tool's windows: a fixed white window
// with its caption; the product banner (Image1) at the top left, the small
// product picture (Image2), the navy rule (Line1) under them and, where the
// window has one, the "Reports Tool" title (Label1).
namespace WindowHeader {

// A white window of a fixed client size with a single border, its caption,
// a minimize and a close box (none of either without a control box),
// centred when first shown and back where it was left when shown again.
void setUpWindow(QWidget* window, const QString& caption, const QSize& client, bool controlBox = true);

// The head's looks, for the parts a window's .ui file places: the banner and
// product picture labels get their pictures (a window without the product
// picture passes no image2), the rule the navy colour.
void paintHeader(QLabel* image1, QLabel* image2, QFrame* line1);
// The title: its size and navy colour.
void paintTitle(QLabel* label1);
// A further rule: the navy colour.
void paintRule(QFrame* line);

// The whole frame and head of a window laid out in its .ui file, from the parts
// its layout has: the banner Image1 and rule Line1, and where present the
// product picture Image2, the title Label1 and a second rule Line2. The
// caption and the client size are the .ui file's.
template <class Ui>
void setUp(QWidget* window, Ui& ui, bool controlBox = true)
{
    setUpWindow(window, window->windowTitle(), window->size(), controlBox);
    QLabel* image2 = nullptr;
    if constexpr (requires { ui.Image2; })
        image2 = ui.Image2;
    paintHeader(ui.Image1, image2, ui.Line1);
    if constexpr (requires { ui.Label1; })
        paintTitle(ui.Label1);
    if constexpr (requires { ui.Line2; })
        paintRule(ui.Line2);
}

} // namespace WindowHeader

} // namespace Reports
