// The backup of 100,000 and of 1,000,000 call records (all six tables)
// against the server's own dump of the same six tables (mariadb-dump /
// pg_dump), with the backup's peak memory; at 100,000 also the restore of
// the call data into the emptied table against reloading the dump of it with
// the server's client (mariadb / psql). tblphonedata is emptied before and
// after the run.
#include "bench/BenchApplication.h"
#include "bench/BenchDatabase.h"
#include "bench/BenchServers.h"
#include "bench/CallCopy.h"
#include "bench/PeakMemory.h"
#include "bench/ServerCpu.h"
#include "reports/backup/BackupWriter.h"
#include "reports/backup/Restore.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/modReg.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>

using namespace Reports;

namespace {

// Peak memory of the backup at 100,000 calls, per server, for the 1,000,000 run.
std::map<QString, double>& smallPeaks()
{
    // Holds one peak per server, taken from the most recent run that included a restore. A later
    // larger run divides its own peak by this figure.
    static std::map<QString, double> peaks;
    return peaks;
}

using CallCopy::callCount;
using CallCopy::emptyCalls;
using CallCopy::rate;
using CallCopy::writeCallsCopy;

// state.range(0) is the DBType: 1 MariaDB, 3 PostgreSQL; state.range(1) the calls.
void BM_BackupAndRestoreAgainstDumpTools(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir work;
    const QString dbType = QString::number(state.range(0));
    const bool maria = dbType == "1";
    const char* server = maria ? "MariaDB" : "PostgreSQL";
    const char* dumpTool = maria ? "mariadb-dump" : "pg_dump";
    // This is the server's client that reloads the calls-only dump, for comparison with the
    // restore.
    const char* reloadTool = maria ? "mariadb" : "psql";
    if (!openBenchDatabase(state, dbType))
        return;
    QString error;
    const QString columns = callColumns(dbType);
    const QString copyFile = work.filePath("calls.copy");
    const QString backupFile = work.filePath("calls.ovb");
    const QString dumpFile = work.filePath("calls.sql");
    const int calls = int(state.range(1));
    // The restore is only measured at sizes up to 100,000. With ORVANE_BENCH_CALLS set to
    // "1000,10000", both sizes include it, and the second overwrites the stored small peak.
    const bool withRestore = calls <= 100000;
    if (!writeCallsCopy(copyFile, calls)) {
        state.SkipWithError("the calls file cannot be written");
        return;
    }
    QStringList sixTables;
    for (const Backup::Table& table : Backup::tables())
        sixTables.append(table.name);
    const QStringList dumpArguments = dataDumpArguments(dbType, sixTables);
    // The calls-only dump is the reload side's input, matching the calls-only backup the restore
    // reads.
    const QStringList callsDumpArguments = dataDumpArguments(dbType, {"tblphonedata"});
    const QString callsBackupFile = work.filePath("calls-only.ovb");
    const QString callsDumpFile = work.filePath("calls-only.sql");
    const QStringList reloadClientArguments = reloadArguments(dbType);

    // Slot 0 holds the backup-to-dump ratio and slot 1 the restore-to-reload ratio. The ratios are
    // printed and set as counters only, not passed to Figures.
    double ratios[2] = {0, 0};
    for (auto _ : state) {
        if (!emptyCalls() || !bulkLoad(dbType, "tblphonedata", columns, copyFile, &error)
            || !analyzeTable(dbType, "tblphonedata", &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        const int rows = callCount();

        PeakMemory::reset();
        // The value read right after the reset is printed beside the peak as its starting point.
        const double before = PeakMemory::megabytes();
        QElapsedTimer timer;
        const std::clock_t cpuBefore = std::clock();
        const double serverBefore = ServerCpu::seconds();
        timer.start();
        const Backup::Outcome backup = Backup::writeBackup(backupFile, Backup::Groups::all(), DbConnection);
        const qint64 backupNs = timer.nsecsElapsed();
        const double backupCpu = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
        const double backupServerCpu = ServerCpu::seconds() - serverBefore;
        const double dumpServerBefore = ServerCpu::seconds();
        const double peak = PeakMemory::megabytes();
        timer.restart();
        const bool dumped = runServerClient(dbType, dumpTool, dumpArguments, {}, dumpFile, &error);
        const qint64 dumpNs = timer.nsecsElapsed();
        const double dumpServerCpu = ServerCpu::seconds() - dumpServerBefore;
        if (!backup.written || !dumped) {
            state.SkipWithError(qPrintable(backup.written ? error : backup.error));
            break;
        }
        ratios[0] = rate(rows, backupNs) / rate(rows, dumpNs);
        std::printf("%s backup of the six tables, %d calls: %.2f s = %.0f rows/s; %s of the six tables: %.2f s = "
                    "%.0f rows/s; ratio %.3f (aim >= 0.25)\n",
                    server, rows, backupNs / 1e9, rate(rows, backupNs), dumpTool, dumpNs / 1e9, rate(rows, dumpNs),
                    ratios[0]);
        std::printf("%s backup's own CPU time: %.2f s; server CPU %.2f s (%.2f s for %s)\n", server, backupCpu,
                    backupServerCpu, dumpServerCpu, dumpTool);
        std::printf("%s backup peak memory at %d calls: %.1f MB (%.1f MB before it) (aim < 150 MB)\n", server, rows,
                    peak, before);
        // Runs with a restore store their peak. A larger run prints its peak against the stored
        // one only if a smaller run of the same server came first in this program.
        if (withRestore) {
            smallPeaks()[dbType] = peak;
        } else if (smallPeaks().count(dbType)) {
            std::printf("%s backup peak memory at %d calls / at 100,000: %.2f (aim <= 1.5)\n", server, rows,
                        peak / smallPeaks()[dbType]);
        }
        std::fflush(stdout);
        // These counters appear in Google Benchmark's own output for the run.
        state.counters["backup_ratio"] = ratios[0];
        state.counters["backup_peak_mb"] = peak;
        // Runs above 100,000 calls stop after the backup figures.
        if (!withRestore)
            continue;

        // The restore of the call data alone, against reloading a dump of it.
        if (!Backup::writeBackup(callsBackupFile, {true, false, false}, DbConnection).written
            || !runServerClient(dbType, dumpTool, callsDumpArguments, {}, callsDumpFile, &error)) {
            state.SkipWithError("the call data could not be backed up for the restore");
            break;
        }

        // The table is emptied so the timed restore starts on an empty table.
        emptyCalls();
        timer.restart();
        const Backup::RestoreSummary restored = Backup::restore(callsBackupFile, {true, false, false}, DbConnection);
        const qint64 restoreNs = timer.nsecsElapsed();
        // The count is taken after the timer is read, so it is not included in the restore's time.
        const int restoredRows = callCount();
        // The table is emptied again, so the reload also loads into an empty table, with the dump
        // file as the client's standard input.
        emptyCalls();
        timer.restart();
        const bool reloaded = runServerClient(dbType, reloadTool, reloadClientArguments, callsDumpFile, {}, &error);
        const qint64 reloadNs = timer.nsecsElapsed();
        const int reloadedRows = callCount();
        if (!restored.clean() || !reloaded) {
            // When the reload succeeded, the failure is the restore's, so its reasons are joined
            // and followed by its error. Otherwise the client's stderr text is reported.
            state.SkipWithError(qPrintable(reloaded ? restored.reasons.join("; ") + restored.error : error));
            break;
        }

        // Each side's rate uses its own counted rows, so a restore that loaded fewer rows shows a
        // lower rate. For example, 100,000 rows restored in 4 s (25,000 rows/s) against 100,000
        // reloaded in 1 s gives 0.25.
        ratios[1] = rate(restoredRows, restoreNs) / rate(reloadedRows, reloadNs);
        state.counters["restore_ratio"] = ratios[1];
        std::printf("%s restore: %d rows in %.2f s = %.0f rows/s; %s reload: %d rows in %.2f s = %.0f rows/s; "
                    "ratio %.3f (aim >= 0.25)\n",
                    server, restoredRows, restoreNs / 1e9, rate(restoredRows, restoreNs), reloadTool, reloadedRows,
                    reloadNs / 1e9, rate(reloadedRows, reloadNs), ratios[1]);
        std::fflush(stdout);
    }
    // Whether the run finished or broke off on an error, the table is left empty and the shared
    // connection is closed.
    emptyCalls();
    CloseDatabase();
}

// The benchmark is registered like the backup-only one: each server at each size, one iteration,
// in real seconds.
BENCHMARK(BM_BackupAndRestoreAgainstDumpTools)
    ->ArgNames({"DBType", "Calls"})
    ->Apply(onBothServersAtBothSizes);

} // namespace
