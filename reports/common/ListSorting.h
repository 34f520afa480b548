#pragma once

class QTreeWidget;

namespace Reports {

// Sorting a report-style list from its column headers: a click sorts by the
// clicked column as text, and every click reverses the one direction the
// list keeps for all its columns (the first click sorts descending when the
// list started ascending).
void sortOnHeaderClick(QTreeWidget* list);

// The reversal itself, as a header click makes it.
void sortByColumnReversing(QTreeWidget* list, int column);

} // namespace Reports
