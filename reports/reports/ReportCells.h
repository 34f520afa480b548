#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace Reports {

// One cell of a report row, as the HTML and CSV writers render it.
struct ReportCell {
    enum class Kind {
        Value,  // the text as it stands ("<TD>text</TD>"; an empty text gives an empty cell)
        Blank,  // an empty value: "&nbsp;" in HTML, an empty CSV field
        Null,   // a NULL from the database: an empty cell without "&nbsp;"
        Amount, // a money amount: the currency symbol, then the text
        YesNo,  // "Yes" or "No"
    };
    Kind kind = Kind::Value;
    QString text;

    static ReportCell value(const QString& text) { return {Kind::Value, text}; }
    static ReportCell blank() { return {Kind::Blank, {}}; }
    static ReportCell null() { return {Kind::Null, {}}; }
    static ReportCell amount(const QString& text) { return {Kind::Amount, text}; }
    static ReportCell yesNo(bool yes) { return {Kind::YesNo, yes ? QStringLiteral("Yes") : QStringLiteral("No")}; }
    // The common cell form of a database value: NULL, empty ("&nbsp;") or
    // the value as stored.
    static ReportCell of(const std::optional<QString>& stored)
    {
        if (!stored)
            return null();
        return stored->isEmpty() ? blank() : value(*stored);
    }
    // The cell of() gives, its text viewing the stored value rather than
    // sharing it: no count of its users is kept, so the cell is for a row
    // written before the value changes or goes.
    static ReportCell viewOf(const std::optional<QString>& stored)
    {
        if (!stored || stored->isEmpty())
            return of(stored);
        return view(*stored);
    }
    // A value cell viewing text in the same way (a looked-up name, which
    // lasts as long as the lookups).
    static ReportCell view(const QString& text) { return value(QString::fromRawData(text.constData(), text.size())); }

    bool operator==(const ReportCell&) const = default;
};

} // namespace Reports

// A cell moves as its bytes (its text does), so a row's list grows by a copy
// of memory.
Q_DECLARE_TYPEINFO(Reports::ReportCell, Q_RELOCATABLE_TYPE);

namespace Reports {

using ReportRow = QList<ReportCell>;

// Gives each cell of row a copy of its own text, so that the row outlives
// the texts its cells viewed.
inline void ownTexts(ReportRow& row)
{
    for (ReportCell& cell : row)
        cell.text = QString(cell.text.constData(), cell.text.size());
}

// A stored value as text without copying it: the empty text for NULL.
inline const QString& textOf(const std::optional<QString>& stored)
{
    static const QString none;
    return stored ? *stored : none;
}

// A text that reads as a whole number after blanks are trimmed, as
// QString::toLongLong reads it; nothing for another text. A flag or a
// counter of a few plain digits is read without the general parser.
std::optional<qlonglong> wholeNumber(QStringView text);

} // namespace Reports
