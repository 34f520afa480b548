#include "reports/costing/TariffList.h"

#include "platform/gui/Controls.h"
#include "reports/common/ListSorting.h"

#include <QGroupBox>
#include <QTreeWidget>
#include <QVBoxLayout>

QTreeWidget* addTariffList(QWidget* window, const QString& frameTitle, const QRect& frameAt,
                           const QStringList& headings, int firstColumnWidth)
{
    auto* frame1 = addControl<QGroupBox>(window, "Frame1", frameTitle, frameAt);
    auto* list = addControl<QTreeWidget>(frame1, "ListView1");
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels(headings);
    list->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    list->setColumnWidth(0, firstColumnWidth);
    sortOnHeaderClick(list);
    auto* frameLayout = new QVBoxLayout(frame1);
    frameLayout->setContentsMargins(8, 8, 8, 8);
    frameLayout->addWidget(list);
    return list;
}

void setUpTariffList(QTreeWidget* list, int firstColumnWidth)
{
    list->setColumnWidth(0, firstColumnWidth);
    sortOnHeaderClick(list);
}
