/*
 * Sets a tariff list's first column width and lets a click on a heading sort the list.
 */
#include "reports/costing/TariffList.h"

#include "reports/common/ListSorting.h"

#include <QTreeWidget>

namespace Reports {

void setUpTariffList(QTreeWidget* list, int firstColumnWidth)
{
    list->setColumnWidth(0, firstColumnWidth);
    sortOnHeaderClick(list);
}

} // namespace Reports
