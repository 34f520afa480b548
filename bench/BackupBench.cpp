// The backup of 100,000 and of 1,000,000 call records (all six tables)
// against the server's own dump of the same six tables (mariadb-dump /
// pg_dump): rows/s of each, their ratio (bound >= 0.25), and the backup's
// peak memory (bounds: under 150 MB, and at 1M no more than 1.5x its figure
// at 100k). Each Figures::Runs times. tblphonedata is emptied before and
// after the run. RestoreBench.cpp measures the restore.
#include "bench/BenchApplication.h"
#include "bench/BenchDatabase.h"
#include "bench/BenchServers.h"
#include "bench/CallCopy.h"
#include "bench/Figures.h"
#include "bench/PeakMemory.h"
#include "bench/ServerCpu.h"
#include "reports/backup/BackupWriter.h"
#include "shared/Database.h"
#include "shared/modReg.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>

using namespace Reports;

namespace {

// The lowest allowed ratio of the backup's rows/s to the dump tool's rows/s. For example, a backup
// of 100,000 rows in 8 s (12,500 rows/s) against a dump in 2 s (50,000 rows/s) gives 0.25, exactly
// at the bound.
constexpr double RatioBound = 0.25;

// The backup's peak memory over its runs at the first size, per server, for the growth to the last.
std::map<QString, QList<double>>& firstPeaks()
{
    // This map lives for the whole program and is keyed by DBType. The run at the first of
    // benchSizes() fills it, and the run at the last size reads it. With a single size, first and
    // last are the same, so the map is only ever stored to and no growth is reported.
    static std::map<QString, QList<double>> peaks;
    return peaks;
}

using CallCopy::callCount;
using CallCopy::emptyCalls;
using CallCopy::rate;
using CallCopy::writeCallsCopy;

// state.range(0) is the DBType: 1 MariaDB, 3 PostgreSQL; state.range(1) the calls.
void BM_BackupAgainstDumpTools(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir work;
    // Any DBType other than "1" is treated as PostgreSQL, for both the server name and the dump
    // tool.
    const QString dbType = QString::number(state.range(0));
    const char* server = dbType == "1" ? "MariaDB" : "PostgreSQL";
    const char* dumpTool = dbType == "1" ? "mariadb-dump" : "pg_dump";
    if (!openBenchDatabase(state, dbType))
        return;
    QString error;
    const QString columns = callColumns(dbType);
    const QString copyFile = work.filePath("calls.copy");
    const QString backupFile = work.filePath("calls.ovb");
    const QString dumpFile = work.filePath("calls.sql");
    const int calls = int(state.range(1));
    // The copy file is written once, outside the measured loop, and is loaded again on each
    // iteration.
    if (!writeCallsCopy(copyFile, calls)) {
        state.SkipWithError("the calls file cannot be written");
        return;
    }
    // The dump tool gets the same six tables the backup writes, so both are measured over the same
    // data.
    QStringList sixTables;
    for (const Backup::Table& table : Backup::tables())
        sixTables.append(table.name);
    const QStringList dumpArguments = dataDumpArguments(dbType, sixTables);
    const QString what = QStringLiteral("%1 backup of the six tables").arg(server);

    for (auto _ : state) {
        // The table is emptied before the load, so the count afterwards is exactly the file's
        // rows. It is analyzed afterwards, so the backup's and dump's queries are not planned as
        // if the table were still empty.
        if (!emptyCalls() || !bulkLoad(dbType, "tblphonedata", columns, copyFile, &error)
            || !analyzeTable(dbType, "tblphonedata", &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        // The rate uses the rows the server counts rather than the requested calls.
        const int rows = callCount();
        QList<double> ratios;
        QList<double> peaks;
        for (int run = 0; run < Figures::Runs; ++run) {
            // The peak is reset before each run, so each figure covers one backup alone.
            PeakMemory::reset();
            QElapsedTimer timer;
            const std::clock_t cpuBefore = std::clock();
            const double serverBefore = ServerCpu::seconds();
            timer.start();
            const Backup::Outcome backup = Backup::writeBackup(backupFile, Backup::Groups::all(), DbConnection);
            const qint64 backupNs = timer.nsecsElapsed();
            const double backupCpu = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
            const double backupServerCpu = ServerCpu::seconds() - serverBefore;
            // The peak is read before the dump starts, so it reflects the backup only.
            const double peak = PeakMemory::megabytes();
            // The dump's server CPU has its own baseline, separate from the backup's.
            const double dumpServerBefore = ServerCpu::seconds();
            timer.restart();
            const bool dumped = runServerClient(dbType, dumpTool, dumpArguments, {}, dumpFile, &error);
            const qint64 dumpNs = timer.nsecsElapsed();
            const double dumpServerCpu = ServerCpu::seconds() - dumpServerBefore;
            // Both sides run before either is checked. When the backup was written, the failure is
            // the dump's, so the dump's stderr text is reported; otherwise the backup's own error
            // is.
            if (!backup.written || !dumped) {
                state.SkipWithError(qPrintable(backup.written ? error : backup.error));
                break;
            }
            // Both rates divide the same rows, so the ratio works out to dumpNs / backupNs.
            ratios.append(rate(rows, backupNs) / rate(rows, dumpNs));
            peaks.append(peak);
            std::printf("%s, %d calls, run %d: %.2f s = %.0f rows/s; %s: %.2f s = %.0f rows/s; ratio %.3f; "
                        "peak memory %.1f MB; own CPU %.2f s; server CPU %.2f s (%.2f s for %s)\n",
                        qPrintable(what), rows, run + 1, backupNs / 1e9, rate(rows, backupNs), dumpTool,
                        dumpNs / 1e9, rate(rows, dumpNs), ratios.last(), peak, backupCpu, backupServerCpu,
                        dumpServerCpu, dumpTool);
            std::fflush(stdout);
        }
        // This leaves the outer loop after the inner loop's break, so no figures are reported from
        // a failed run.
        if (state.error_occurred())
            break;
        Figures::report(QStringLiteral("%1, %2 calls: rows/s / %3's").arg(what).arg(rows).arg(dumpTool), ratios,
                        Figures::atLeast(RatioBound));
        PeakMemory::report(what, rows, peaks);
        const QList<int> sizes = benchSizes();
        if (calls == sizes.first())
            firstPeaks()[dbType] = peaks;
        else if (calls == sizes.last() && firstPeaks().count(dbType))
            PeakMemory::reportGrowth(what, sizes.first(), firstPeaks()[dbType], rows, peaks);
    }
    // The loop exits here both after a normal finish and after a break on error, so the table is
    // emptied in either case.
    emptyCalls();
    CloseDatabase();
}

// Each server is run at each of benchSizes(), one iteration each, timed in real seconds.
BENCHMARK(BM_BackupAgainstDumpTools)
    ->ArgNames({"DBType", "Calls"})
    ->Apply(onBothServersAtBothSizes);

} // namespace
