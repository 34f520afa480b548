/*
 * Reads, checks, stores and imports the call costings held in tblcosts. The row whose Number is
 * "Default" carries the standard cost, and every other row carries a destination and its cost.
 * check reports the first problem with its row index, save rewrites the whole table inside one
 * transaction, and the file import takes the second and third comma-separated fields of each line.
 */
#include "reports/costing/CallCostingsService.h"

#include "platform/TextDecoding.h"
#include "reports/costing/LookupService.h"
#include "shared/Commit.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"
#include "shared/TableRewrite.h"
#include "shared/Transaction.h"

#include <QFile>
#include <QHash>

namespace Reports {

namespace CallCostingsService {

namespace {

const QString DefaultNumber = QStringLiteral("Default");
// The CostID written for every destination row ("99") and for the Default row ("21").
const QString PrefixCostId = QStringLiteral("99");
const QString DefaultCostId = QStringLiteral("21");

// Any whitespace counts, tabs included, not only spaces.
bool holdsBlank(const QString& text)
{
    for (QChar c : text) {
        if (c.isSpace())
            return true;
    }
    return false;
}

// A rate a user may store: a decimal from 0 with at most four places.
bool isGoodRate(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype point = trimmed.indexOf(u'.');
    // Places are counted after the first point, so "1.2345" passes and "1.23456" is refused; the
    // rest of the format is left to Rate::parse.
    return Rate::parse(trimmed).has_value() && (point < 0 || trimmed.size() - point - 1 <= 4);
}

QString badRate(const QString& where, const QString& rate)
{
    return QStringLiteral("%1: the cost \"%2\" is not a number of pence from 0 with at most four decimal places.")
        .arg(where, rate);
}

} // namespace

bool load(Tariff* tariff, QString* error)
{
    Recordset rs(DbConnection);
    if (!rs.open(QStringLiteral("SELECT Number, Cost FROM tblcosts"))) {
        *error = QStringLiteral("The call costings could not be read: ") + rs.lastError();
        return false;
    }
    // The tariff is cleared only after the query opens, so a failed read leaves it as it was.
    tariff->rows.clear();
    tariff->standardCost.clear();
    for (; !rs.eof(); rs.moveNext()) {
        const QString number = rs.field(QStringLiteral("Number"));
        // The match is exact in case, so a "default" row lands among the rows; with several
        // Default rows the last one wins.
        if (number == DefaultNumber)
            tariff->standardCost = rs.field(QStringLiteral("Cost"));
        else
            tariff->rows.append({number, rs.field(QStringLiteral("Cost"))});
    }
    return true;
}

std::optional<RowProblem> check(const QList<CostingRow>& rows, const QString& standardCost)
{
    // Keys are case-folded, so "Abc" and "abc" clash; the stored value is the first row's index.
    QHash<QString, int> seen;
    for (int i = 0; i < rows.size(); ++i) {
        const CostingRow& row = rows.at(i);
        // Rows are counted from 1 for the user.
        const QString where = QStringLiteral("Row %1").arg(i + 1);
        if (row.number.isEmpty())
            return RowProblem{i, where + QStringLiteral(": the destination is empty.")};
        if (holdsBlank(row.number))
            return RowProblem{i, QStringLiteral("%1: the destination \"%2\" holds blanks.").arg(where, row.number)};
        if (row.number.compare(DefaultNumber, Qt::CaseInsensitive) == 0)
            return RowProblem{i, where + QStringLiteral(": \"Default\" is not a destination; enter the standard "
                                                        "rate as the Standard Cost.")};
        const QString key = row.number.toCaseFolded();
        if (seen.contains(key))
            return RowProblem{i, QStringLiteral("%1: the destination \"%2\" is listed twice (first in row %3).").arg(where, row.number).arg(seen.value(key) + 1)};
        seen.insert(key, i);
        // hasCost is false for lines that had no cost field, and that is reported as a bad rate.
        if (!row.hasCost)
            return RowProblem{i, badRate(where, row.cost)};
        if (const std::optional<QString> bad = rateProblem(where, row.cost))
            return RowProblem{i, *bad};
    }
    // An index of -1 marks the Standard Cost rather than a row; it is checked only after every row
    // passes.
    if (const std::optional<QString> bad = rateProblem(QStringLiteral("Standard Cost"), standardCost))
        return RowProblem{-1, *bad};
    return std::nullopt;
}

std::optional<QString> rateProblem(const QString& where, const QString& rate)
{
    if (isGoodRate(rate))
        return std::nullopt;
    return badRate(where, rate);
}

QString storedRate(const QString& rate)
{
    const std::optional<Rate> value = Rate::parse(rate);
    // Text that does not parse is stored as typed; check is what keeps such text out before a
    // save.
    if (!value)
        return rate;
    // The remainder below Rate::Scale is zero-padded to four digits, then its trailing zeros are
    // trimmed down to no fewer than two. With a Scale of 10000, "1.5" would give "5000" and then
    // "1.50".
    QString decimals = QStringLiteral("%1").arg(value->scaled % Rate::Scale, 4, 10, QLatin1Char('0'));
    while (decimals.size() > 2 && decimals.endsWith(u'0'))
        decimals.chop(1);
    return QString::number(value->scaled / Rate::Scale) + u'.' + decimals;
}

bool save(const QString& connection, const QList<CostingRow>& rows, const QString& standardCost, QString* error)
{
    // Rolled back when the save does not commit.
    Transaction rewrite(connection);
    QString why;
    if (!rewrite.begin(&why)) {
        *error = QStringLiteral("The call costings could not be saved: ") + why;
        return false;
    }
    auto fail = [&](const QString& what) {
        *error = QStringLiteral("The call costings could not be saved, and the costings saved before are kept: ")
            + what;
        return false;
    };
    // The table is emptied inside the transaction, so a later failure rolls back to the old rows.
    if (!emptyForRewrite(connection, QStringLiteral("tblcosts"), &why))
        return fail(why);
    PreparedStatement insert(connection);
    if (!insert.prepare(QStringLiteral("INSERT INTO tblcosts (Number, Cost, CostID) VALUES (?, ?, ?)")))
        return fail(insert.lastError());
    for (const CostingRow& row : rows) {
        if (!insert.execute({row.number, storedRate(row.cost), PrefixCostId}))
            return fail(insert.lastError());
    }
    // The Default row is written last, and it is written even when rows is empty.
    if (!insert.execute({DefaultNumber, storedRate(standardCost), DefaultCostId}))
        return fail(insert.lastError());
    switch (Database::commitSave(rewrite, QStringLiteral("The call costings"),
                                 QStringLiteral("Save them again to be sure: a save stores the whole list, so "
                                                "the same list saved twice is stored once."),
                                 &why)) {
    case Database::CommitOutcome::Committed:
        return true;
    case Database::CommitOutcome::NotCommitted:
        return fail(why);
    // On an unknown outcome, the error is commitSave's own text, without the claim that earlier
    // costings are kept.
    case Database::CommitOutcome::Unknown:
        break;
    }
    *error = why;
    return false;
}

std::optional<CostingRow> parseCostingLine(const QString& line)
{
    const QStringList fields = line.split(u',');
    // A line without a comma, a blank line for example, is skipped. The first field is never used.
    if (fields.size() < 2)
        return std::nullopt;
    // Two fields give a row with no cost, which check then refuses.
    if (fields.size() == 2)
        return CostingRow{fields.at(1).trimmed(), QString(), false};
    // Fields after the third are ignored.
    return CostingRow{fields.at(1).trimmed(), fields.at(2).trimmed(), true};
}

QList<CostingRow> parseCostingFile(const QByteArray& text)
{
    QList<CostingRow> rows;
    for (QString line : TextDecoding::decode(text).split(u'\n')) {
        // Dropping a trailing carriage return lets CRLF files parse the same as LF files.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (const std::optional<CostingRow> row = parseCostingLine(line))
            rows.append(*row);
    }
    return rows;
}

bool readCostingFile(const QString& path, QList<CostingRow>* rows, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The costings file %1 could not be read: %2").arg(path, file.errorString());
        return false;
    }
    *rows = parseCostingFile(file.readAll());
    return true;
}

} // namespace CallCostingsService

} // namespace Reports
