// The restore of a backup of 100,000 and 1,000,000 call records into the
// emptied tblphonedata, against reloading the server's own dump of the same
// rows with the server's own client (pg_dump / psql, mariadb-dump / mariadb),
// on the same server: rows/s of each, their ratio (bound >= 0.25), and the
// restore's peak memory (bounds: at 1M no more than 1.5x its figure at 100k,
// and under 150 MB); each Figures::Runs times. tblphonedata is emptied
// before and after the run.
// Also the restore of 100 raw lines each just under the longest line a
// restore reads: its time and peak memory (bound < 300 MB); tblrawdata is
// emptied before and after it.
#include "bench/BenchApplication.h"
#include "bench/BenchDatabase.h"
#include "bench/BenchServers.h"
#include "bench/CallCopy.h"
#include "bench/Figures.h"
#include "bench/PeakMemory.h"
#include "reports/backup/BackupWriter.h"
#include "reports/backup/Restore.h"
#include "reports/backup/RestoreParser.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/modReg.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace Reports;

namespace {

using CallCopy::callCount;
using CallCopy::emptyCalls;
using CallCopy::rate;
using CallCopy::writeCallsCopy;

// The restore's rows a second over the reload's must be at least 0.25; for example, 25,000 against
// 100,000 just passes.
constexpr double RatioBound = 0.25;

// The restore's peak memory over its runs at the first size, per server, for the growth to the last.
std::map<QString, QList<double>>& firstPeaks()
{
    // A function-local static, so the first size's peaks, stored under the DBType, are still there
    // when the last size's run of the same server reads them.
    static std::map<QString, QList<double>> peaks;
    return peaks;
}

// state.range(0) is the DBType (1 MariaDB, 3 PostgreSQL), state.range(1) the calls.
void BM_RestoreAgainstReload(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir work;
    const QString dbType = QString::number(state.range(0));
    const int calls = int(state.range(1));
    // This flag picks the reload client, the dump program and the label together.
    const bool maria = dbType == "1";
    const char* server = maria ? "MariaDB" : "PostgreSQL";
    const char* reloadTool = maria ? "mariadb" : "psql";
    if (!openBenchDatabase(state, dbType))
        return;
    QString error;
    const QString columns = callColumns(dbType);
    const QString copyFile = work.filePath("calls.copy");
    const QString backupFile = work.filePath("calls.ovb");
    const QString dumpFile = work.filePath("calls.sql");
    // The dump and reload arguments are built once and reused by every iteration.
    const QStringList dumpArguments = dataDumpArguments(dbType, {"tblphonedata"});
    const QStringList reloadClientArguments = reloadArguments(dbType);
    const QString what = QStringLiteral("%1 restore of %2 calls").arg(server).arg(calls);

    for (auto _ : state) {
        // Each iteration writes the calls, empties the table and bulk loads them, so the backup
        // and the dump hold the same rows.
        if (!writeCallsCopy(copyFile, calls) || !emptyCalls()
            || !bulkLoad(dbType, "tblphonedata", columns, copyFile, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        // The options triple is the same one the restore below passes, so what is restored is what
        // was written.
        const Backup::Outcome backup = Backup::writeBackup(backupFile, {true, false, false}, DbConnection);
        if (!backup.written || !runServerClient(dbType, maria ? "mariadb-dump" : "pg_dump", dumpArguments, {}, dumpFile, &error)) {
            // The message is the backup's own error when the backup failed, otherwise the dump
            // client's.
            state.SkipWithError(qPrintable(backup.written ? error : backup.error));
            break;
        }
        QList<double> ratios;
        QList<double> peaks;
        for (int run = 0; run < Figures::Runs; ++run) {
            // The table is emptied before each restore, so restoredRows counts only what this run
            // inserted.
            emptyCalls();
            PeakMemory::reset();
            QElapsedTimer timer;
            timer.start();
            const Backup::RestoreSummary restored = Backup::restore(backupFile, {true, false, false}, DbConnection);
            // Time and peak are taken right after the restore, before the row count is queried.
            const qint64 restoreNs = timer.nsecsElapsed();
            const double peak = PeakMemory::megabytes();
            const qint64 restoredRows = callCount();
            // The table is emptied again, so the reload also starts from an empty table.
            emptyCalls();
            timer.restart();
            const bool reloaded = runServerClient(dbType, reloadTool, reloadClientArguments, dumpFile, {}, &error);
            const qint64 reloadNs = timer.nsecsElapsed();
            const qint64 reloadedRows = callCount();
            // Both sides are checked only after both have run; if the reload succeeded, the
            // restore's reasons and error are shown, otherwise the client's error.
            if (!restored.clean() || !reloaded) {
                state.SkipWithError(qPrintable(reloaded ? restored.reasons.join("; ") + restored.error : error));
                break;
            }
            ratios.append(rate(restoredRows, restoreNs) / rate(reloadedRows, reloadNs));
            peaks.append(peak);
            std::printf("%s, run %d: %lld rows in %.2f s = %.0f rows/s; %s reload: %lld rows in %.2f s = "
                        "%.0f rows/s; ratio %.3f; peak memory %.1f MB\n",
                        qPrintable(what), run + 1, restoredRows, restoreNs / 1e9, rate(restoredRows, restoreNs),
                        reloadTool, reloadedRows, reloadNs / 1e9, rate(reloadedRows, reloadNs), ratios.last(), peak);
            std::fflush(stdout);
        }
        if (state.error_occurred())
            break;
        Figures::report(QStringLiteral("%1: rows/s / %2 reload's").arg(what, reloadTool), ratios,
                        Figures::atLeast(RatioBound));
        PeakMemory::report(QStringLiteral("%1 restore").arg(server), calls, peaks);
        const QList<int> sizes = benchSizes();
        // Growth is reported only when the first size already ran on the same server in this
        // process.
        if (calls == sizes.first())
            firstPeaks()[dbType] = peaks;
        else if (calls == sizes.last() && firstPeaks().count(dbType))
            PeakMemory::reportGrowth(QStringLiteral("%1 restore").arg(server), sizes.first(), firstPeaks()[dbType],
                                     calls, peaks);
    }
    // tblphonedata is left empty after the benchmark, as before it.
    emptyCalls();
    CloseDatabase();
}

BENCHMARK(BM_RestoreAgainstReload)
    ->ArgNames({"DBType", "calls"})
    ->Apply(onBothServersAtBothSizes);

constexpr int LongLines = 100;
constexpr double LongLinesMemoryBoundMb = 300;

bool emptyRawData()
{
    // Deletes every row of tblrawdata, not just one site's.
    return Recordset(DbConnection).execute("DELETE FROM tblrawdata");
}

// A file of LongLines raw lines, each just under the longest line read.
bool writeLongLines(const QString& path)
{
    const QByteArray head = "INSERT INTO tblrawdata(Data,SiteID) VALUES ('";
    const QByteArray tail = "','001')\r\n";
    // The pattern holds a doubled quote, a backslash and double quotes, so quoted text of every
    // kind runs along the whole line.
    const QByteArray pattern = "0800 ext201 00:01:05 it''s \\ \"x\" ";
    QByteArray line = head;
    // A pattern is added only while one more still fits with the tail under the limit. The
    // finished line therefore stays below Backup::MaxLineBytes and ends less than pattern.size()
    // bytes (33) short of it.
    while (line.size() + pattern.size() + tail.size() < Backup::MaxLineBytes)
        line += pattern;
    line += tail;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The same line is written LongLines times; any short write fails the whole file.
    for (int i = 0; i < LongLines; ++i) {
        if (file.write(line) != line.size())
            return false;
    }
    return true;
}

// state.range(0) is the DBType (1 MariaDB, 3 PostgreSQL).
void BM_RestoreOfLongRawLines(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir work;
    const QString dbType = QString::number(state.range(0));
    const char* server = dbType == "1" ? "MariaDB" : "PostgreSQL";
    if (!openBenchDatabase(state, dbType))
        return;
    const QString path = work.filePath("long.ovb");
    const QString what = QStringLiteral("%1 restore of %2 raw lines just under %3 bytes")
                             .arg(server)
                             .arg(LongLines)
                             .arg(qint64(Backup::MaxLineBytes));
    for (auto _ : state) {
        if (!writeLongLines(path)) {
            state.SkipWithError("the file could not be written");
            break;
        }
        QList<double> peaks;
        for (int run = 0; run < Figures::Runs; ++run) {
            // Each run restores into an emptied tblrawdata, so every run inserts the same
            // LongLines rows.
            if (!emptyRawData()) {
                state.SkipWithError("tblrawdata could not be emptied");
                break;
            }
            PeakMemory::reset();
            QElapsedTimer timer;
            timer.start();
            const Backup::RestoreSummary restored = Backup::restore(path, {false, true, false}, DbConnection);
            const qint64 restoreNs = timer.nsecsElapsed();
            // The peak is recorded before the clean check, so a failed run's figure still joins
            // the list, though the report below is then skipped.
            peaks.append(PeakMemory::megabytes());
            if (!restored.clean()) {
                state.SkipWithError(qPrintable(restored.reasons.join("; ") + restored.error));
                break;
            }
            std::printf("%s, run %d: %lld rows in %.2f s; peak memory %.1f MB\n", qPrintable(what), run + 1,
                        restored.inserted, restoreNs / 1e9, peaks.last());
            std::fflush(stdout);
        }
        // Only the peak-memory bound is judged here; the time is only printed.
        if (!state.error_occurred())
            Figures::report(what + QStringLiteral(": peak memory"), peaks, Figures::under(LongLinesMemoryBoundMb),
                            " MB");
    }
    emptyRawData();
    CloseDatabase();
}

BENCHMARK(BM_RestoreOfLongRawLines)->Apply(onBothServers);

} // namespace
