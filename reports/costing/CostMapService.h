#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace Reports {

// One row of the call cost map: an area code and its charge class ("L"
// local, "N" national, "M" mobile, "P" premium; any one character).
struct CostMapRow {
    QString area;
    QString charge;
    bool hasCharge = true;
    bool operator==(const CostMapRow&) const = default;
};

// What the call cost mappings window does with tblcostmap, without the
// window. Every function works on the open shared connection (DbConnection);
// the caller opens and closes it around the call.
namespace CostMapService {

inline const QString CostMapSaved = QStringLiteral("Cost map saved!");
inline const QString CostMapError = QStringLiteral(
    "There is an error in the cost map you are trying to save. Ensure you have entered single letters in the "
    "Charge section and numbers in the Code section");

// Every row of tblcostmap in the order read.
bool load(QList<CostMapRow>* rows, QString* error);

// Every area code of tblareaproviders in the order read, each charged "L".
bool areaCodes(QList<CostMapRow>* rows, QString* error);

// The first row whose charge is not exactly one character, or nothing.
std::optional<int> firstBadCharge(const QList<CostMapRow>& rows);

// Rewrites tblcostmap in one transaction (CostID "1" on every row). The
// rows must have passed firstBadCharge(). On failure nothing changes.
bool save(const QList<CostMapRow>& rows, QString* error);

} // namespace CostMapService

} // namespace Reports
