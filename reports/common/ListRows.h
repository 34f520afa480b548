#pragma once

#include <QHeaderView>
#include <QList>
#include <QStringList>
#include <QTreeWidget>

namespace Reports {

// Rows of the report-style lists (QTreeWidget) of the windows.

// The first selected row; none when nothing is selected.
inline QTreeWidgetItem* selectedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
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

} // namespace Reports
