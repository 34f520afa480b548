#include "reports/shell/MainWindows.h"

#include "platform/gui/Forms.h"
#include "reports/options/Form2.h"
#include "reports/shell/Form1.h"
#include "reports/shell/Form18.h"
#include "reports/shell/ProgramValues.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Set while Exit, Logout or Exit Application unload their windows.
int closingDownDepth = 0;

class ClosingDown {
public:
    ClosingDown() { ++closingDownDepth; }
    ~ClosingDown() { --closingDownDepth; }
    ClosingDown(const ClosingDown&) = delete;
    ClosingDown& operator=(const ClosingDown&) = delete;
};
} // namespace

void ShowMainMenu()
{
    if (closingDownDepth > 0)
        return;
    if (UseStatsMainForm) {
        Forms::Show<Form18>();
        return;
    }
    Forms::Show<Form1>();
}

void ShowOptionsForm()
{
    if (closingDownDepth > 0)
        return;
    Forms::Show<Form2>();
}

void returnsToMainMenu(QWidget* window)
{
    Forms::setQueryUnload(window, [] {
        ShowMainMenu();
        return true;
    });
}

void returnsToOptionsForm(QWidget* window)
{
    Forms::setQueryUnload(window, [] {
        ShowOptionsForm();
        return true;
    });
}

QPushButton* addWindowButton(QWidget* window, const QString& name, const QString& caption,
                             const QString& toolTip)
{
    auto* row = window->findChild<QHBoxLayout*>(QStringLiteral("ButtonRow"));
    if (!row) {
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addStretch(1);
        row = new QHBoxLayout;
        row->setObjectName(QStringLiteral("ButtonRow"));
        row->addStretch(1);
        layout->addLayout(row);
    }
    auto* button = new QPushButton(caption, window);
    button->setObjectName(name);
    button->setToolTip(toolTip);
    button->setMinimumSize(110, 30);
    row->addWidget(button);
    return button;
}

void connectCloseButton(QAbstractButton* button, QWidget* window)
{
    QObject::connect(button, &QAbstractButton::clicked, window, [window] { Forms::Unload(window); });
}

void unloadWhileClosingDown(const QStringList& windowNames)
{
    ClosingDown closing;
    for (const QString& name : windowNames)
        Forms::Unload(name);
}

void ExitApplication(QWidget* ownWindow)
{
    ClosingDown closing;
    Forms::Unload(ownWindow);
    unloadWhileClosingDown({QStringLiteral("Form1"), QStringLiteral("Form2"), QStringLiteral("Form3"),
                            QStringLiteral("Form4"), QStringLiteral("Form5")});
}
