#pragma once

#include "reports/backup/BackupWriter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Reads the lines of a backup file back into rows. No line is ever run as
// SQL: a line is only accepted when it is one of the six statements the
// writer writes, and its values come out as data to bind.
namespace Backup {

// Which restore box a line belongs to, by its first 18 characters exactly as
// read (a leading blank or lower case routes nowhere). The telephone-system
// lines share their first 18 characters with the call lines, so they go with
// the processed call data.
enum class Route { None, SystemOptions, RawData, ProcessedCallData };
Route route(const QString& line);
bool isChosen(Route route, const Groups& groups);

// A statement as written: the table and its values, unescaped, in column
// order.
struct Statement {
    const Table* table = nullptr;
    QStringList values;
};

// The strict form the writer writes: values in apostrophes with '' for an
// apostrophe, separated by commas with optional blanks, then ")" and nothing
// but blanks. text may span lines (joined by CR LF).
enum class StrictParse { Complete, Open, Refused };
StrictParse parseStrict(const QString& text, const Table& table, QStringList* values, QString* why);

// The form of files written without doubling apostrophes: the text between
// "('" and the final "')" split at apostrophe-comma-apostrophe (blanks
// allowed around the comma), which must give the table's column count.
bool parseLegacy(const QString& line, const Table& table, QStringList* values);

// The values to bind for the table's columns: texts as they are, an integer
// column's text as a number and its empty text as a NULL. False, with why,
// when an integer column holds anything else.
bool bindValues(const Statement& statement, QVariantList* binds, QString* why);

// What became of one or more consecutive lines.
struct ReadOutcome {
    enum class Kind { Skipped, Statement, Refused };
    Kind kind = Kind::Skipped;
    Statement statement;   // a statement to insert
    qint64 line = 0;       // its first line, counted from 1
    QString reason;        // why it was refused
};

// Feeds the lines of a file, one at a time, without their CR LF. A statement
// whose quoted value is open at a line's end goes on in the next line (the
// line break is part of the value). Lines of a group not chosen, blank
// lines and lines that route nowhere are skipped; routed lines that are not
// a statement the writer writes are refused.
class RestoreReader {
public:
    explicit RestoreReader(const Groups& groups);

    QList<ReadOutcome> feed(const QString& line);
    // The end of the file: a statement still open is read line by line.
    QList<ReadOutcome> finish();

private:
    void settle(QList<ReadOutcome>* out, bool atEnd);

    Groups m_groups;
    QStringList m_pending;       // the lines of the statement being read
    qint64 m_firstLine = 1;      // the number of m_pending's first line
};

} // namespace Backup
