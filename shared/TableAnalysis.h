#pragma once

#include <QList>
#include <QString>

// After a run that wrote much of a table (Compute Costs, a loader's run, a
// restore, an archive) the server's statistics of it are stale until its
// own background analysis comes round, and a report planned on them in the
// meantime may read many times slower. So each such run ends by analysing
// the tables it wrote, where the rule below asks for it.
//
//   QList<TableWrite> writes = {{"tblphonedata", callsStored}, {"tblrawdata", rawRowsDeleted}};
//   analyseWrittenTables(connection, writes);

// The rows a run wrote in one table: added, changed and deleted.
struct TableWrite {
    QString table;
    qint64 rows = 0;
    bool rewritten = false; // every old row deleted: they count as written too
};

namespace TableAnalysis {

// A table is analysed when the rows written there number at least
// MinimumRows and at least 1/Share of the rows the server's statistics
// count in it (a rewritten table's old rows, as counted, are written rows).
inline constexpr qint64 MinimumRows = 50;
inline constexpr qint64 Share = 10;

// The rule, for a table whose rows the server estimates at estimatedRows
// (negative: never counted).
bool wanted(const TableWrite& write, qint64 estimatedRows);

} // namespace TableAnalysis

// What became of one table written.
struct TableAnalysisResult {
    enum class Outcome {
        NotWanted, // too few rows written for the rule
        Analysed,
        Failed, // the server refused it, or skipped it: error says why
    };
    QString table;
    Outcome outcome = Outcome::NotWanted;
    QString error;
};

// Applies the rule to each write on the open connection and analyses the
// tables it picks. A table the server would not analyse is not the run's
// failure (its rows are stored): it is left to the server's own analysis,
// and its result and a warning on the program's error output say why.
QList<TableAnalysisResult> analyseWrittenTables(const QString& connection, const QList<TableWrite>& writes);
