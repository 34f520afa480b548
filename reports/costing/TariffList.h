#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QTreeWidget;
class QWidget;

// The two-column list the costings and cost-map windows edit in place
// ("ListView1"), filling a frame of its own ("Frame1") placed at frameAt:
// one selected row at a time, the second column centred, sorted by a click
// on a heading.
QTreeWidget* addTariffList(QWidget* window, const QString& frameTitle, const QRect& frameAt,
                           const QStringList& headings, int firstColumnWidth);

// The same list laid out in a window's .ui file: its first column's width,
// sorted by a click on a heading.
void setUpTariffList(QTreeWidget* list, int firstColumnWidth);
