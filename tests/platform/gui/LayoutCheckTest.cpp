/*
 * Tests LayoutCheck::faults, which returns one text for each caption cut by its control, each
 * overlap between sibling controls and each control lying outside its parent. A list of known
 * placements drops the matching faults. Widgets are placed with fixed geometries through two
 * helpers, and the second test checks that fitCaption shrinks a button's font until the check no
 * longer finds the caption cut.
 */
#include "platform/gui/CaptionFit.h"
#include "support/LayoutCheck.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

// The window layout check finds each kind of fault it looks for, and only
// those; a caption fitted to its button passes it.
namespace {

// Suits widget types built from (text, parent), as QLabel, QPushButton and QGroupBox are.
template <class W>
W* place(QWidget* parent, const char* name, const QString& text, const QRect& at)
{
    W* w = new W(text, parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(at);
    return w;
}

// A frame one pixel high or wide, used as a divider line.
QFrame* line(QWidget* parent, const char* name, const QRect& at)
{
    auto* l = new QFrame(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(at);
    return l;
}

TEST(LayoutCheck, FindsControlsOutsideOverlappingOrCut)
{
    QWidget window;
    window.resize(300, 200);
    place<QLabel>(&window, "Fits", "Name:", {10, 10, 80, 20});
    place<QLabel>(&window, "Cut", "A caption far too long for its label", {10, 40, 40, 20});
    // First spans x 100 to 180 and Second x 170 to 250, so they overlap by 10 pixels.
    place<QPushButton>(&window, "First", "OK", {100, 10, 80, 30});
    place<QPushButton>(&window, "Second", "No", {170, 10, 80, 30});
    auto* frame = place<QGroupBox>(&window, "Frame1", "Frame", {10, 80, 200, 100});
    // Inside the 200-wide frame, 150 + 80 = 230 runs past the frame's right edge.
    place<QPushButton>(frame, "Outside", "Go", {150, 20, 80, 30});
    line(&window, "Row", {220, 100, 70, 1});
    // This line crosses Row at (250, 100), yet only three faults are expected, so crossing divider
    // lines are not reported as an overlap.
    line(&window, "Column", {250, 90, 1, 50});
    window.show();

    const QStringList faults = LayoutCheck::faults(&window);
    // Faults come in a fixed order: cut text, then overlaps, then controls outside their parent.
    ASSERT_EQ(faults.size(), 3) << faults.join('\n').toStdString();
    EXPECT_TRUE(faults[0].startsWith("the text of Cut is cut")) << faults[0].toStdString();
    EXPECT_TRUE(faults[1].startsWith("First (100,10 80x30) overlaps Second")) << faults[1].toStdString();
    EXPECT_TRUE(faults[2].startsWith("Outside (150,20 80x30) lies outside Frame1")) << faults[2].toStdString();

    // Placements the window makes on purpose are not faults.
    const QStringList left = LayoutCheck::faults(&window, {{"Second", "First", "placed so"}, {"Outside", {}, "out of sight"}});
    ASSERT_EQ(left.size(), 1) << left.join('\n').toStdString();
    EXPECT_TRUE(left[0].startsWith("the text of Cut is cut"));
}

TEST(LayoutCheck, AFittedCaptionIsNotCut)
{
    QWidget window;
    window.resize(200, 100);
    auto* button = place<QPushButton>(&window, "Command1", "&System Information...", {10, 10, 90, 23});
    window.show();
    // The caption is cut at 90x23 with the window's font.
    ASSERT_EQ(LayoutCheck::faults(&window).size(), 1);
    fitCaption(button);
    EXPECT_TRUE(LayoutCheck::faults(&window).isEmpty()) << LayoutCheck::faults(&window).join('\n').toStdString();
    // The fit works by a smaller font, not by changing the button's size.
    EXPECT_LT(button->font().pointSizeF(), window.font().pointSizeF());
}

} // namespace
