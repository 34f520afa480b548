/*
 * Routes the reports windows back to the main menu or the options window through functions
 * registered at start. It suppresses that return while windows are unloaded for an exit. A counter
 * raised by a scoped guard marks closing down, and ShowMainMenu and ShowOptionsForm do nothing
 * while any guard lives.
 */
#include "reports/common/Navigation.h"

#include <QAbstractButton>

namespace Reports {

namespace {
// Set while Exit, Logout or Exit Application unload their windows.
int closingDownDepth = 0;

// A counter rather than a flag, so nested guards end closing down only when the outermost one
// goes. ExitApplication nests one around unloadWhileClosingDown's guard.
class ClosingDown {
public:
    ClosingDown() { ++closingDownDepth; }
    ~ClosingDown() { --closingDownDepth; }
    ClosingDown(const ClosingDown&) = delete;
    ClosingDown& operator=(const ClosingDown&) = delete;
};

Navigation::Showers& showers()
{
    // One registration for the whole program, empty until setShowers is called; a function left
    // unset is skipped.
    static Navigation::Showers registered;
    return registered;
}
} // namespace

namespace Navigation {

void setShowers(Showers showers)
{
    Reports::showers() = std::move(showers);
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
    // The guard also spans the own window's unload, so that window's query-unload cannot show a
    // main window.
    ClosingDown closing;
    Forms::Unload(ownWindow);
    unloadWhileClosingDown(ExitApplicationUnloads);
}

} // namespace Reports
