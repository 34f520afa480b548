#pragma once

#include <QAnyStringView>
#include <QRect>
#include <QString>
#include <QWidget>

#include <type_traits>

// Creates a control of type W on parent in one line: named (its objectName,
// so findChild finds it), with its caption, its place, and its tool tip.
// Windows are laid out in .ui files; this is for controls made at run time.
//
//   addControl<QLabel>(this, "Label2", QStringLiteral("Backup Name:"), {14, 30, 110, 24});
//   addControl<QLineEdit>(frame, "Text1", {}, {124, 30, 166, 24}, QStringLiteral("Enter a name"));
//   addControl<QComboBox>(page, "Combo1");   // placed by a layout
//   addControl<QRadioButton>(this, QStringLiteral("Option%1").arg(i + 1), caption, at);
//
// The caption goes to the constructor of the controls that take one (labels,
// buttons, check and option buttons, group boxes; a line edit's initial
// text); a control that takes none is given none. An empty rectangle leaves
// the place to a layout; an empty tool tip sets none.
template <class W>
W* addControl(QWidget* parent, QAnyStringView name, const QString& caption = {}, const QRect& at = {},
              const QString& toolTip = {})
{
    static_assert(std::is_base_of_v<QWidget, W>, "a control is a widget");
    W* control = nullptr;
    if constexpr (std::is_constructible_v<W, const QString&, QWidget*>) {
        control = new W(caption, parent);
    } else {
        Q_ASSERT_X(caption.isEmpty(), "addControl", "this control takes no caption");
        control = new W(parent);
    }
    control->setObjectName(name.toString());
    if (!at.isNull())
        control->setGeometry(at);
    if (!toolTip.isEmpty())
        control->setToolTip(toolTip);
    return control;
}
