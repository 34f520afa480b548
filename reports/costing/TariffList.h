#pragma once

class QTreeWidget;

namespace Reports {

// The two-column list the costings and cost-map windows edit in place
// ("ListView1" in their .ui files, one selected row at a time, the second
// column centred): its first column's width, sorted by a click on a heading.
void setUpTariffList(QTreeWidget* list, int firstColumnWidth);

} // namespace Reports
