/*
 * Chooses how CallRows reads a statement: grouped as given, else paged or ordered.
 */
#include "reports/reports/CallStatement.h"

#include "reports/reports/PresetQuery.h"

namespace Reports {

void CallStatement::setReading(const QString& ordering, bool grouped)
{
    plain = !grouped && ordering.isEmpty();
    orderBy = grouped ? QString() : WhereClause::orderingOf(ordering);
}

} // namespace Reports
