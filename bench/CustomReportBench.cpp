// The custom report run over 100,000 and 1,000,000 varied calls on each
// server, all 13 columns ticked, as HTML, against the server's own client
// exporting the same calls to CSV; and the run's peak memory.
#include "bench/BenchApplication.h"
#include "bench/BenchDatabase.h"
#include "bench/ClientExport.h"
#include "bench/PresetCalls.h"
#include "reports/reports/CustomReportRun.h"
#include "shared/Recordset.h"
#include "shared/SiteTable.h"
#include "shared/modReg.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Reports;

namespace {

// state.range(0) is the DBType: 1 MariaDB, 3 PostgreSQL.
void BM_CustomReport(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir runtime;
    // Points the runtime folder at a temporary one that QTemporaryDir removes when the benchmark
    // returns.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString dbType = benchServer(state).dbType;
    const QString server = benchServer(state).name;
    if (!openBenchDatabase(state, dbType))
        return;
    QString error;
    // Remembered so that site 1 is removed at the end only when this benchmark added it.
    const bool addedSite = PresetCalls::addSiteIfNone();
    CustomReportRequest request;
    request.reportName = "Custom Bench";
    request.columns.fill(true);
    request.user = "Bench";
    const QString sql = QStringLiteral("SELECT * FROM tblphonedata"); // the run's own query
    const QList<int> sizes = benchSizes();
    const QString what = server + " custom HTML, all 13 columns";
    for (auto _ : state) {
        QList<QList<RunFigures>> figures;
        for (const int calls : sizes) {
            // Emptied before each size, so the calls of the previous size do not add to this one.
            PresetCalls::cleanPresetTables(DbConnection);
            if (!PresetCalls::fillPresetCalls(calls, &error)) {
                state.SkipWithError(qPrintable(error));
                break;
            }
            CustomReportResult result;
            // The first lambda is the measured report run. The second is handed the result
            // afterwards to give back its rows and error, and it counts as a success only when the
            // outcome is Done.
            const QList<RunFigures> runs = measureReportRuns(
                state, what, dbType, sql, [&] { result = CustomReportRun::run(request, DbConnection); },
                [&](qint64* rows, QString* error) {
                    // Each run's output folder is deleted, so runs do not pile up files.
                    QDir(result.report.runFolder).removeRecursively();
                    *rows = result.rows;
                    *error = result.error;
                    return result.outcome == CustomReportResult::Outcome::Done;
                });
            // Fewer than Figures::Runs results means a run failed, so the larger sizes are
            // skipped.
            if (runs.size() < Figures::Runs)
                break;
            figures.append(runs);
        }
        // Growth compares the first size with the last, and only when every size gave whole
        // figures.
        if (figures.size() == sizes.size() && sizes.size() > 1)
            reportGrowth(what, sizes.first(), figures.first(), sizes.last(), figures.last());
    }
    PresetCalls::cleanPresetTables(DbConnection);
    // Removes the log rows that the report runs leave behind.
    Recordset(DbConnection).execute("DELETE FROM tbllogging WHERE Data = ?", {"Report Run - Custom Bench"});
    if (addedSite)
        SiteTable(DbConnection).remove(1);
    CloseDatabase();
}

BENCHMARK(BM_CustomReport)->Apply(onBothServers);

} // namespace
