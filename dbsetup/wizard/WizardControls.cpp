/*
 * Builds page controls at fixed positions through addControl, each named and placed in its parent
 * at once. Captions are 150 pixels wide and every row is 22 high, so box and list put their
 * control straight after the caption, at x + 150. Groups and the incorrect label start hidden.
 * showGroup swaps which of two groups is visible and enabled.
 */
#include "dbsetup/wizard/WizardControls.h"

#include "platform/gui/Controls.h"
#include "platform/gui/PasswordBox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace WizardControls {

namespace {

constexpr int CaptionWidth = 150;
constexpr int BoxWidth = 180;
constexpr int RowHeight = 22;

QLabel* caption(QWidget* parent, const char* name, const QString& text, int x, int y)
{
    return addControl<QLabel>(parent, name, text, {x, y, CaptionWidth, RowHeight});
}

} // namespace

QRadioButton* option(QWidget* parent, const char* name, const QString& text, int x, int y, int width)
{
    return addControl<QRadioButton>(parent, name, text, {x, y, width, RowHeight});
}

QGroupBox* group(QWidget* parent, const char* name, const QString& title, const QRect& geometry)
{
    auto* box = addControl<QGroupBox>(parent, name, title, geometry);
    // Hidden and disabled together, the group's controls take no input until showGroup reveals it.
    box->setVisible(false);
    box->setEnabled(false);
    return box;
}

QLineEdit* box(QWidget* parent, const char* name, const char* labelName, const QString& text, int x, int y,
               bool password)
{
    caption(parent, labelName, text, x, y);
    // For a caption at x 20, the box spans x 170 to 350.
    auto* edit = addControl<QLineEdit>(parent, name, {}, {x + CaptionWidth, y, BoxWidth, RowHeight});
    if (password)
        showStarsForCharacters(edit);
    return edit;
}

QComboBox* list(QWidget* parent, const char* name, const char* labelName, const QString& text, int x, int y,
                const QStringList& entries)
{
    caption(parent, labelName, text, x, y);
    auto* combo = addControl<QComboBox>(parent, name, {}, {x + CaptionWidth, y, 90, RowHeight});
    combo->addItems(entries);
    // Index -1 leaves no entry chosen, so currentText is empty until the user picks one.
    combo->setCurrentIndex(-1);
    return combo;
}

QLabel* note(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* label = addControl<QLabel>(parent, name, text, geometry);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel* incorrectLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = addControl<QLabel>(parent, name, QStringLiteral("INCORRECT!"), geometry);
    label->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    label->setVisible(false);
    return label;
}

void showGroup(QGroupBox* shown, QGroupBox* hidden)
{
    // The hidden group is hidden before the shown one is shown, so passing the same group as both
    // leaves it visible and enabled.
    hidden->setVisible(false);
    hidden->setEnabled(false);
    shown->setVisible(true);
    shown->setEnabled(true);
}

} // namespace WizardControls
