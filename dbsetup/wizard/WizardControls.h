#pragma once

#include <QRect>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

// The controls the wizard's pages are made of, each with its name as objectName.
namespace WizardControls {

QRadioButton* option(QWidget* parent, const char* name, const QString& text, int x, int y, int width);

// A group hidden and disabled at first.
QGroupBox* group(QWidget* parent, const char* name, const QString& title, const QRect& geometry);

// A caption (labelName) and its box (name) at x, y; a password box shows "*".
QLineEdit* box(QWidget* parent, const char* name, const char* labelName, const QString& caption, int x, int y,
               bool password = false);

// A drop-down list that accepts only its entries, none chosen at first.
QComboBox* list(QWidget* parent, const char* name, const char* labelName, const QString& caption, int x, int y,
                const QStringList& entries);

QLabel* note(QWidget* parent, const char* name, const QString& text, const QRect& geometry);

// The red "INCORRECT!" beside an address box, hidden at first.
QLabel* incorrectLabel(QWidget* parent, const char* name, const QRect& geometry);

// Shows and enables one group, hides and disables the other.
void showGroup(QGroupBox* shown, QGroupBox* hidden);

} // namespace WizardControls
