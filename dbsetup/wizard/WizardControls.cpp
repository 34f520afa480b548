#include "dbsetup/wizard/WizardControls.h"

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
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(x, y, CaptionWidth, RowHeight);
    return label;
}

} // namespace

QRadioButton* option(QWidget* parent, const char* name, const QString& text, int x, int y, int width)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(x, y, width, RowHeight);
    return button;
}

QGroupBox* group(QWidget* parent, const char* name, const QString& title, const QRect& geometry)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    box->setVisible(false);
    box->setEnabled(false);
    return box;
}

QLineEdit* box(QWidget* parent, const char* name, const char* labelName, const QString& text, int x, int y,
               bool password)
{
    caption(parent, labelName, text, x, y);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(x + CaptionWidth, y, BoxWidth, RowHeight);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QComboBox* list(QWidget* parent, const char* name, const char* labelName, const QString& text, int x, int y,
                const QStringList& entries)
{
    caption(parent, labelName, text, x, y);
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setGeometry(x + CaptionWidth, y, 90, RowHeight);
    combo->setEditable(false);
    combo->addItems(entries);
    combo->setCurrentIndex(-1);
    return combo;
}

QLabel* note(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}

QLabel* incorrectLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = new QLabel(QStringLiteral("INCORRECT!"), parent);
    label->setObjectName(QLatin1String(name));
    label->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    label->setGeometry(geometry);
    label->setVisible(false);
    return label;
}

void showGroup(QGroupBox* shown, QGroupBox* hidden)
{
    hidden->setVisible(false);
    hidden->setEnabled(false);
    shown->setVisible(true);
    shown->setEnabled(true);
}

} // namespace WizardControls
