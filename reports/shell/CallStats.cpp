#include "reports/shell/CallStats.h"

#include "shared/Database.h"
#include "shared/Recordset.h"

namespace Reports {

namespace CallStats {

std::optional<qint64> countCallRecords(QString* error)
{
    // Counted by the server: the call table can hold millions of rows.
    Recordset rs(DbConnection);
    bool ok = false;
    qint64 count = 0;
    if (rs.open(QStringLiteral("SELECT COUNT(*) FROM tblphonedata")) && !rs.eof())
        count = rs.field(0).toLongLong(&ok);
    if (ok)
        return count;
    if (error)
        *error = QStringLiteral("The call records could not be counted: %1")
                     .arg(rs.lastError().isEmpty() ? QStringLiteral("the database returned no count") : rs.lastError());
    return std::nullopt;
}

} // namespace CallStats

} // namespace Reports
