#pragma once

#include "platform/gui/Forms.h"
#include "reports/common/Session.h"

#include <QAbstractButton>
#include <QString>
#include <QStringList>

#include <functional>
#include <type_traits>

class QWidget;

namespace Reports {

// How the reports tool's windows hand over to each other. The main windows
// and the options window are not known here: main registers the functions
// that show them when the program starts.
namespace Navigation {

struct Showers {
    std::function<void()> mainMenu;    // the main window in use
    std::function<void()> optionsForm; // the options window
};
void setShowers(Showers showers);

} // namespace Navigation

// Shows the main window again (the main menu, or the statistics main window
// when the session asks for it).
void ShowMainMenu();
// Shows the options window again.
void ShowOptionsForm();

// The window's query-unload brings back the main menu / the options window.
void returnsToMainMenu(QWidget* window);
void returnsToOptionsForm(QWidget* window);

// A close button: its click unloads its own window.
void connectCloseButton(QAbstractButton* button, QWidget* window);

// Unloads the named windows in order while the program is closing down, so
// that no query-unload brings a main window back meanwhile.
void unloadWhileClosingDown(const QStringList& windowNames);

// The windows the exit-application button unloads after its own, in order:
// the main menu, options, cover/backing, backup/restore and start-up windows.
inline const QStringList ExitApplicationUnloads = {QStringLiteral("Form1"), QStringLiteral("Form2"),
                                                   QStringLiteral("Form3"), QStringLiteral("Form4"),
                                                   QStringLiteral("Form5")};
// The exit-application button: unloads its own window, then those above.
void ExitApplication(QWidget* ownWindow);

// The window of class T, created when it is not loaded; a window whose
// constructor takes the session is given it.
template <class T>
T* loadWindow(Session& session)
{
    if (T* form = Forms::loadedForm<T>())
        return form;
    T* form = nullptr;
    if constexpr (std::is_constructible_v<T, Session&>)
        form = new T(session);
    else
        form = new T();
    Forms::add(form, Forms::nameOf<T>());
    return form;
}

// Loads when needed, shows modeless and brings the window to the front.
template <class T>
T* showWindow(Session& session)
{
    T* form = loadWindow<T>(session);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

} // namespace Reports
