/*
 * Tests the addControl template, which makes a child control of a given type under a parent and
 * gives it an object name. It optionally also sets a caption, a geometry and a tooltip. The
 * caption goes to the control's text, or to the title for a group box, and each argument left out
 * keeps the control's own default. Names may be literals or strings built at run time.
 */
#include "platform/gui/Controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

TEST(Controls, CaptionedControlsCarryNameCaptionPlaceAndTip)
{
    QWidget window;
    // One place and one tip shared by all six controls lets the loop below check them together.
    const QRect at(12, 34, 120, 24);
    const QString tip = QStringLiteral("Click here");

    auto* label = addControl<QLabel>(&window, "Label2", QStringLiteral("Name:"), at, tip);
    auto* button = addControl<QPushButton>(&window, "Command1", QStringLiteral("Close"), at, tip);
    auto* check = addControl<QCheckBox>(&window, "Check1", QStringLiteral("Backup"), at, tip);
    auto* option = addControl<QRadioButton>(&window, "Option1", QStringLiteral("Entire Year"), at, tip);
    auto* frame = addControl<QGroupBox>(&window, "Frame1", QStringLiteral("Archive"), at, tip);
    auto* box = addControl<QLineEdit>(&window, "Text1", QStringLiteral("2006"), at, tip);

    EXPECT_EQ(label->text(), "Name:");
    EXPECT_EQ(button->text(), "Close");
    EXPECT_EQ(check->text(), "Backup");
    EXPECT_EQ(option->text(), "Entire Year");
    // A group box has no text, so its caption is checked as the title.
    EXPECT_EQ(frame->title(), "Archive");
    EXPECT_EQ(box->text(), "2006");
    const QList<QWidget*> made{label, button, check, option, frame, box};
    const QStringList names{"Label2", "Command1", "Check1", "Option1", "Frame1", "Text1"};
    for (int i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(made[i]->parentWidget(), &window);
        // Found by object name among the window's children, which shows the name was set.
        EXPECT_EQ(window.findChild<QWidget*>(names[i]), made[i]);
        EXPECT_EQ(made[i]->geometry(), at);
        EXPECT_EQ(made[i]->toolTip(), tip);
    }
}

TEST(Controls, WithoutPlaceOrTipTheControlKeepsItsOwn)
{
    QWidget window;
    auto* combo = addControl<QComboBox>(&window, "Combo1");
    // An empty caption is passed only to reach the geometry argument.
    auto* bar = addControl<QProgressBar>(&window, "ProgressBar1", {}, {48, 194, 400, 22});
    auto* label = addControl<QLabel>(&window, "Label3", QStringLiteral("And"));
    // A name made at run time, as windows do for numbered controls.
    auto* tile = addControl<QLabel>(&window, QStringLiteral("Tile%1").arg(4));

    // The geometry Qt gives a new child widget that is never placed; controls given no place must
    // still have it.
    const QRect unplaced = QWidget(&window).geometry();
    EXPECT_EQ(combo->objectName(), "Combo1");
    EXPECT_EQ(combo->geometry(), unplaced);
    EXPECT_EQ(label->geometry(), unplaced);
    EXPECT_EQ(bar->geometry(), QRect(48, 194, 400, 22));
    for (QWidget* control : std::initializer_list<QWidget*>{combo, bar, label})
        EXPECT_TRUE(control->toolTip().isEmpty());
    EXPECT_EQ(label->text(), "And");
    // A name built with arg() is accepted like a literal one.
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("Tile4")), tile);
}

} // namespace
