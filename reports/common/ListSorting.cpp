/*
 * Sorts a tree list by a clicked column as text. One direction is kept in a dynamic property on
 * the list, and each call flips it, so all columns share that single direction.
 */
#include "reports/common/ListSorting.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace Reports {

namespace {
const char* const OrderProperty = "orvaneSortOrder";
}

void sortByColumnReversing(QTreeWidget* list, int column)
{
    const QVariant stored = list->property(OrderProperty);
    // With no stored order the current one counts as ascending, so the first call sorts
    // descending.
    const auto current = stored.isValid() ? static_cast<Qt::SortOrder>(stored.toInt()) : Qt::AscendingOrder;
    const auto next = current == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    list->setProperty(OrderProperty, static_cast<int>(next));
    // Turned off so the list does not apply its own header sorting besides this one.
    list->setSortingEnabled(false);
    list->sortItems(column, next);
    list->header()->setSortIndicatorShown(true);
    list->header()->setSortIndicator(column, next);
}

void sortOnHeaderClick(QTreeWidget* list)
{
    list->header()->setSectionsClickable(true);
    QObject::connect(list->header(), &QHeaderView::sectionClicked, list,
                     [list](int column) { sortByColumnReversing(list, column); });
}

} // namespace Reports
