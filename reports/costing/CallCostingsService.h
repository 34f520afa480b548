#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace Reports {

// One tariff row of the call costings window: a prefix of dialled numbers
// and its rate in pence per billing unit. A row read from a tariff file
// line with two fields has no rate at all (hasCost false).
struct CostingRow {
    QString number;
    QString cost;
    bool hasCost = true;
    bool operator==(const CostingRow&) const = default;
};

// The tariffs as stored: the prefix rows and the standard (Default) rate.
struct Tariff {
    QList<CostingRow> rows;
    QString standardCost; // empty when tblcosts has no Default row
};

// What the call costings window does with tblcosts, Billing and tariff
// files, without the window. Database functions work on the open shared
// connection (DbConnection); the caller opens and closes it around them.
namespace CallCostingsService {

inline const QString CostingsSaved = QStringLiteral("Costings saved!");
inline const QString FileImported = QStringLiteral(
    "Costings file has been imported!\n\nPlease be aware that the costings file was correct at the time it "
    "was created. Prices may have changed since this time. Please check with your carrier for the correct "
    "pricing scheme");

// Every row of tblcosts: the Default row's Cost (the last one read, as the
// window shows it) and the other rows in the order read.
bool load(Tariff* tariff, QString* error);

// A row that may not be saved: its index in the list (-1 for the standard
// cost) and the message that names it.
struct RowProblem {
    int row;
    QString message;
};

// Checks every row before anything is written: a prefix without blanks,
// not "Default", not listed twice (case aside); a rate and a standard cost
// that are decimals from 0 with at most four decimal places. The first bad
// row, or nothing when all are good.
std::optional<RowProblem> check(const QList<CostingRow>& rows, const QString& standardCost);

// Why a rate may not be stored, naming where it was typed ("Row 2",
// "Cost"); nothing for a good rate.
std::optional<QString> rateProblem(const QString& where, const QString& rate);

// A good rate as it is stored: at least two decimals ("2" -> "2.00",
// "1.5" -> "1.50", "1.2345" stays, ".5" -> "0.50").
QString storedRate(const QString& rate);

// Rewrites tblcosts in one transaction: the rows in list order with CostID
// "99", then the Default row with CostID "21"; rates as storedRate gives
// them, on the open connection called connection (the window's is
// DbConnection). The rows must have passed check(). On failure nothing
// changes. A save begun meanwhile by another user waits for this one and
// then replaces it whole.
bool save(const QString& connection, const QList<CostingRow>& rows, const QString& standardCost, QString* error);

// The rows of a tariff file (its encoding as TextDecoding decides it), one a
// line: fields separated by commas, the prefix in field 2 and the rate in
// field 3, blanks around each field trimmed. A line of fewer than two fields adds nothing; one of exactly two
// adds a row without a rate.
QList<CostingRow> parseCostingFile(const QByteArray& text);
std::optional<CostingRow> parseCostingLine(const QString& line);
// The same read from a file; false with *error when it cannot be read.
bool readCostingFile(const QString& path, QList<CostingRow>* rows, QString* error);

} // namespace CallCostingsService

} // namespace Reports
