#include "reports/common/Navigation.h"

#include "platform/gui/Controls.h"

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

Navigation::Showers& showers()
{
    static Navigation::Showers registered;
    return registered;
}
} // namespace

namespace Navigation {

void setShowers(Showers showers)
{
    ::showers() = std::move(showers);
}

} // namespace Navigation

void ShowMainMenu()
{
    if (closingDownDepth == 0 && showers().mainMenu)
        showers().mainMenu();
}

void ShowOptionsForm()
{
    if (closingDownDepth == 0 && showers().optionsForm)
        showers().optionsForm();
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
    auto* button = addControl<QPushButton>(window, name, caption, {}, toolTip);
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
    unloadWhileClosingDown(ExitApplicationUnloads);
}
