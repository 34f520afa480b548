#pragma once

#include <QPushButton>
#include <QString>
#include <QStringList>

class QWidget;

// How the reports tool's windows hand over to each other.

// Shows the main window again (the main menu; the statistics main window
// when UseStatsMainForm is set and that window exists).
void ShowMainMenu();
// Shows the options window again.
void ShowOptionsForm();

// The window's query-unload brings back the main menu / the options window.
void returnsToMainMenu(QWidget* window);
void returnsToOptionsForm(QWidget* window);

// A button in the window's bottom row, created with the row when needed.
QPushButton* addWindowButton(QWidget* window, const QString& name, const QString& caption,
                             const QString& toolTip = {});

// A close button: its click unloads its own window.
void connectCloseButton(QAbstractButton* button, QWidget* window);

// Unloads the named windows in order while the program is closing down, so
// that no query-unload brings a main window back meanwhile.
void unloadWhileClosingDown(const QStringList& windowNames);

// The exit-application button: unloads its own window, then the main menu,
// options, cover/backing, backup/restore and start-up windows.
void ExitApplication(QWidget* ownWindow);
