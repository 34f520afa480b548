// The preset report run over 100,000 and 1,000,000 varied calls on each
// server, every column on and providers with countries, its cost setting
// read from the registry as in production: coloured HTML with costs
// computed, and CSV with the stored costs; and the coloured HTML over all
// sites, whose statement orders the calls by date, time and site. Against
// the server's own client exporting the report's rows to CSV; and the run's
// peak memory.
#include "bench/BenchApplication.h"
#include "bench/BenchDatabase.h"
#include "bench/ClientExport.h"
#include "bench/Figures.h"
#include "bench/PresetCalls.h"
#include "reports/reports/PresetQuery.h"
#include "reports/reports/PresetReportRun.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SiteTable.h"
#include "shared/modReg.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Reports;

namespace {

using namespace PresetCalls;

// One measured report: its name in the figures, and its request.
struct PresetVariant {
    const char* name;
    bool csv;
    bool allSites; // the "ALL" site filter: the calls ordered by date, time and site

    PresetReportRequest request() const
    {
        PresetReportRequest r = benchRequest(csv);
        r.definition->siteFilter = r.definition->offersSite = allSites;
        r.boxes.site = QStringLiteral("ALL");
        r.costCompute = nullptr; // read from the registry
        return r;
    }
};

// state.range(0) is the DBType: 1 MariaDB, 3 PostgreSQL.
void runPresetVariants(benchmark::State& state, const QList<PresetVariant>& variants)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString dbType = benchServer(state).dbType;
    const QString server = benchServer(state).name;
    if (!openBenchDatabase(state, dbType))
        return;
    QString error;
    const bool addedSite = addSiteIfNone();
    const QList<int> sizes = benchSizes();
    for (auto _ : state) {
        // Each variant's runs at the first size and at the last.
        QList<QList<RunFigures>> first(variants.size());
        QList<QList<RunFigures>> last(variants.size());
        for (const int calls : sizes) {
            cleanPresetTables(DbConnection);
            if (!fillPresetCalls(calls, &error)) {
                state.SkipWithError(qPrintable(error));
                break;
            }
            for (qsizetype v = 0; v < variants.size(); ++v) {
                const PresetVariant& variant = variants.at(v);
                PresetReportRequest request = variant.request();
                writeProductValue("CostCompute", variant.csv ? "1" : "0");
                const QString sql = PresetQuery::build(*request.definition, request.effectiveBoxes(), false,
                                                       Database::dialect(DbConnection)->server())
                                        .sql;
                PresetReportResult result;
                const QList<RunFigures> runs = measureReportRuns(
                    state, server + " preset " + variant.name, dbType, sql,
                    [&] { result = PresetReportRun::run(request, DbConnection); },
                    [&](qint64* rows, QString* error) {
                        QDir(result.runFolder).removeRecursively();
                        *rows = result.rows;
                        *error = result.error;
                        return result.outcome == PresetReportResult::Outcome::Done;
                    });
                if (runs.size() < Figures::Runs)
                    break;
                (calls == sizes.first() ? first : last)[v] = runs;
            }
            if (state.error_occurred())
                break;
        }
        for (qsizetype v = 0; v < variants.size() && sizes.size() > 1 && !state.error_occurred(); ++v)
            reportGrowth(server + " preset " + variants.at(v).name, sizes.first(), first[v],
                         sizes.last(), last[v]);
    }
    cleanPresetTables(DbConnection);
    Recordset(DbConnection).execute("DELETE FROM tbllogging WHERE Data = ?", {"Report Run - Bench"});
    if (addedSite)
        SiteTable(DbConnection).remove(1);
    CloseDatabase();
}

void BM_PresetReport(benchmark::State& state)
{
    runPresetVariants(state, {{"coloured HTML, computed costs", false, false}, {"CSV, stored costs", true, false}});
}

// The ordered statement: no page by ID gives its order.
void BM_PresetReportAllSites(benchmark::State& state)
{
    runPresetVariants(state, {{"coloured HTML over all sites, computed costs", false, true}});
}

// Once on each server; the sizes are benchSizes(), each report run
// Figures::Runs times beside as many client exports.
BENCHMARK(BM_PresetReport)->Apply(onBothServers);
BENCHMARK(BM_PresetReportAllSites)->Apply(onBothServers);

} // namespace
