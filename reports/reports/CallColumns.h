#pragma once

#include "reports/reports/CallFields.h"

#include <QList>

class QSqlQuery;
class QSqlRecord;

namespace Reports {

// Where the call fields lie in a statement's result, found once by the
// names their table gives them (letter case ignored), and one call read
// from it field by field. A field the statement does not select reads as
// the empty text, a NULL as nothing.
class CallColumns {
public:
    CallColumns(const QSqlRecord& record, CallFieldTable fields);

    // The current row of query into call.
    void read(const QSqlQuery& query, CallFields& call) const;

private:
    struct Place {
        CallField field;
        int column; // -1: not selected
    };
    QList<Place> m_places;
};

} // namespace Reports
