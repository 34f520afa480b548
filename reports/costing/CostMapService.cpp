/*
 * Reads, fills and rewrites tblcostmap on the shared DbConnection. load and areaCodes clear the
 * caller's list only after their query opens, so a failed read leaves the list as it was.
 * firstBadCharge is the check the window runs before save. save empties and refills the table
 * inside one Transaction and settles the outcome through Database::commitSave.
 */
#include "reports/costing/CostMapService.h"

#include "shared/Commit.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"
#include "shared/TableRewrite.h"
#include "shared/Transaction.h"

namespace Reports {

namespace CostMapService {

bool load(QList<CostMapRow>* rows, QString* error)
{
    Recordset rs(DbConnection);
    if (!rs.open(QStringLiteral("SELECT Carrier, Package FROM tblcostmap"))) {
        *error = QStringLiteral("The cost map could not be read: ") + rs.lastError();
        return false;
    }
    rows->clear();
    for (; !rs.eof(); rs.moveNext())
        rows->append({rs.field(QStringLiteral("Carrier")), rs.field(QStringLiteral("Package"))});
    return true;
}

bool areaCodes(QList<CostMapRow>* rows, QString* error)
{
    Recordset rs(DbConnection);
    if (!rs.open(QStringLiteral("SELECT Code FROM tblareaproviders"))) {
        *error = QStringLiteral("The area codes could not be read: ") + rs.lastError();
        return false;
    }
    rows->clear();
    for (; !rs.eof(); rs.moveNext())
        rows->append({rs.field(QStringLiteral("Code")), QStringLiteral("L")});
    return true;
}

// Returns the index of the first row with no charge or a charge longer or shorter than one
// character. For example, ["L","NM"] gives 1, and an empty list gives nothing.
std::optional<int> firstBadCharge(const QList<CostMapRow>& rows)
{
    for (int i = 0; i < rows.size(); ++i) {
        if (!rows.at(i).hasCharge || rows.at(i).charge.size() != 1)
            return i;
    }
    return std::nullopt;
}

bool save(const QList<CostMapRow>& rows, QString* error)
{
    // Rolled back when the save does not commit.
    Transaction rewrite(DbConnection);
    QString why;
    // This error has no "kept" wording, because the transaction never began.
    if (!rewrite.begin(&why)) {
        *error = QStringLiteral("The cost map could not be saved: ") + why;
        return false;
    }
    // Used for every failure after begin; the Transaction then rolls back, so the old map stays.
    auto fail = [&](const QString& what) {
        *error = QStringLiteral("The cost map could not be saved, and the cost map saved before is kept: ") + what;
        return false;
    };
    if (!emptyForRewrite(DbConnection, QStringLiteral("tblcostmap"), &why))
        return fail(why);
    PreparedStatement insert(DbConnection);
    if (!insert.prepare(QStringLiteral("INSERT INTO tblcostmap (Carrier, Package, CostID) VALUES (?, ?, ?)")))
        return fail(insert.lastError());
    // One execution per row, in list order.
    for (const CostMapRow& row : rows) {
        if (!insert.execute({row.area, row.charge, QStringLiteral("1")}))
            return fail(insert.lastError());
    }
    switch (Database::commitSave(rewrite, QStringLiteral("The cost map"),
                                 QStringLiteral("Save it again to be sure: a save stores the whole map, so the "
                                                "same map saved twice is stored once."),
                                 &why)) {
    case Database::CommitOutcome::Committed:
        return true;
    case Database::CommitOutcome::NotCommitted:
        return fail(why);
    // The map may have been stored, so the error is commitSave's text alone, without the claim
    // that the old map is kept.
    case Database::CommitOutcome::Unknown:
        break;
    }
    *error = why;
    return false;
}

} // namespace CostMapService

} // namespace Reports
