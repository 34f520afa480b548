#pragma once

#include "reports/reports/ReportCells.h"

class QSqlQuery;
class QSqlRecord;

namespace Reports {

// Where the tblphonedata fields a report reads lie in a statement's result
// (found by name, letter case ignored), and one call read from it. A field
// the statement does not select reads as the empty text, a NULL as nothing.
struct CallColumns {
    int ID, Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, Speedcall, Forward, Trunk,
        Account, Site;

    explicit CallColumns(const QSqlRecord& record);
    CallFields read(const QSqlQuery& query) const;
};

} // namespace Reports
