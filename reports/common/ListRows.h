#pragma once

#include <QList>
#include <QTreeWidget>

// The first selected row of a list of the report style; none when nothing is selected.
inline QTreeWidgetItem* selectedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}
