#pragma once

#include "reports/common/SharedDatabaseTask.h"

#include <QHeaderView>
#include <QString>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

// What the user administration frames share when they wire themselves to the
// options window's controls.

// The window's control of that name and kind. A missing one is a fault of
// the window's build, found by the first test that opens it.
template <class T>
T* namedControl(QWidget* window, const char* name)
{
    T* control = window->findChild<T*>(QLatin1String(name));
    if (!control)
        qFatal("The options window has no control %s of the expected kind", name);
    return control;
}

// Runs one handler's work on the shared connection, opened for it and closed
// after it. An outcome of failed, or a connection that cannot be opened,
// leaves the reason in *error.
template <class Outcome>
Outcome onSharedDatabase(Outcome failed, const std::function<Outcome(QString*)>& work, QString* error)
{
    Outcome outcome = failed;
    onSharedDatabase(
        [&](QString* why) {
            outcome = work(why);
            return outcome != failed;
        },
        error);
    return outcome;
}

// Adds a row to a list, at its place in the order when the list has been
// sorted by a header click.
inline void addListRow(QTreeWidget* list, const QStringList& texts)
{
    list->addTopLevelItem(new QTreeWidgetItem(texts));
    const QHeaderView* header = list->header();
    if (header->isSortIndicatorShown())
        list->sortItems(header->sortIndicatorSection(), header->sortIndicatorOrder());
}
