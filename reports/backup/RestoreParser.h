#pragma once

#include "reports/backup/BackupWriter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace Reports {

// Reads the lines of a backup file back into rows. No line is ever run as
// SQL: a line is only accepted when it is one of the six statements the
// writer writes, and its values come out as data to bind.
namespace Backup {

// Which restore box a line belongs to, by its first 18 characters exactly as
// read (a leading blank or lower case routes nowhere). The telephone-system
// lines share their first 18 characters with the call lines, so they go with
// the processed call data.
enum class Route {
    None,
    SystemOptions,
    RawData,
    ProcessedCallData
};
Route route(const QString& line);
bool isChosen(Route route, const Groups& groups);

// A statement as written: the table and its values, unescaped, in column
// order.
struct Statement {
    const Table* table = nullptr;
    QStringList values;
};

// The longest line, and the longest statement over several lines, that a
// restore reads: longer than any row the six tables hold as a backup writes
// it. A longer line is refused without being held whole.
inline constexpr qsizetype MaxLineBytes = 4 * 1024 * 1024;
inline constexpr qsizetype MaxStatementChars = 4 * 1024 * 1024;
// A quoted value may go on over this many lines.
inline constexpr int MaxStatementLines = 1000;

// The strict form the writer writes: values in apostrophes with '' for an
// apostrophe, separated by commas with optional blanks, then ")" and nothing
// but blanks. Read a line at a time: a statement whose value is open at a
// line's end goes on with the next line (the CR LF is part of the value),
// and only the new line is read.
class StrictParser {
public:
    enum class State {
        Complete,
        Open,
        Refused
    };

    State begin(const Table& table, const QString& line);
    // The next line of a statement that is Open.
    State resume(const QString& line);

    State state() const { return m_state; }
    const QStringList& values() const { return m_values; }
    QString why() const { return m_why; }

private:
    State read(const QString& text, qsizetype pos, bool inValue);
    State refuse(const QString& why);

    const Table* m_table = nullptr;
    State m_state = State::Refused;
    QStringList m_values;
    QString m_value;
    QString m_why;
};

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
    enum class Kind {
        Skipped,
        Statement,
        Refused
    };
    Kind kind = Kind::Skipped;
    Statement statement;       // a statement to insert
    qint64 line = 0;           // its first line, counted from 1
    QString reason;            // why it was refused
    Route route = Route::None; // the group of its first line
};

// Feeds the lines of a file, one at a time, without their CR LF. A statement
// whose quoted value is open at a line's end goes on in the next line (the
// line break is part of the value), up to MaxStatementLines lines and
// MaxStatementChars characters. Lines of a group not chosen, blank lines and
// lines that route nowhere are skipped; routed lines that are not a
// statement the writer writes are refused.
class RestoreReader {
public:
    explicit RestoreReader(const Groups& groups);

    QList<ReadOutcome> feed(const QString& line);
    // A line longer than MaxLineBytes, of which only its start was kept: it
    // ends any open statement and is refused when its group is chosen.
    QList<ReadOutcome> feedTooLong(const QString& start);
    // The end of the file: a statement still open is read line by line.
    QList<ReadOutcome> finish();

private:
    void take(const QString& line, QList<ReadOutcome>* out);
    void start(const QString& line, QList<ReadOutcome>* out);
    void settle(QList<ReadOutcome>* out, bool atEnd);
    void closeOpen(QList<ReadOutcome>* out);
    void put(QList<ReadOutcome>* out, ReadOutcome::Kind kind, Statement statement, const QString& reason,
             Route route, qsizetype lines);

    Groups m_groups;
    StrictParser m_parser;
    const Table* m_table = nullptr; // the table of the open statement
    Route m_route = Route::None;
    QStringList m_pending; // the lines of the open statement
    qsizetype m_pendingChars = 0;
    bool m_firstIsLegacy = false; // the first line read in the older form
    QStringList m_legacyValues;   // and its values
    qint64 m_firstLine = 1;       // the number of the next line, or of m_pending's first
};

} // namespace Backup

} // namespace Reports
