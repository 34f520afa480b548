// The preset report run over 100,000 and 1,000,000 varied calls on each
// server, every column on and providers with countries, its cost setting
// read from the registry as in production: coloured HTML with costs
// computed, and CSV with the stored costs, each run of it right after a
// real Compute Costs (as the product's login, on the database the setup
// made, with nothing analysed in between); and the coloured HTML over all
// sites, whose statement orders the calls by date, time and site. Against
// the server's own client exporting the report's rows to CSV; and the run's
// peak memory.
#include "bench/BenchApplication.h"
#include "bench/BenchDatabase.h"
#include "bench/ClientExport.h"
#include "bench/Figures.h"
#include "bench/PresetCalls.h"
#include "reports/costing/ComputeCosts.h"
#include "reports/reports/PresetQuery.h"
#include "reports/reports/PresetReportRun.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/Settings.h"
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
    bool allSites;                  // the "ALL" site filter: the calls ordered by date, time and site
    bool afterComputeCosts = false; // each run right after a Compute Costs

    PresetReportRequest request() const
    {
        PresetReportRequest r = benchRequest(csv);
        r.definition->siteFilter = r.definition->offersSite = allSites;
        r.boxes.site = QStringLiteral("ALL");
        r.costCompute = nullptr; // read from the registry
        return r;
    }
};

// A real Compute Costs on the shared connection, as the options window's
// job runs it, over a cost table the server last analysed empty (its
// background analysis after an earlier run would otherwise have counted
// the same costs already); what the run leaves, its own analysis included,
// is what the report after it finds.
bool computeCostsNow(QString* error)
{
    const QString dbType = Database::dialect(DbConnection)->dbType();
    if (!Recordset(DbConnection).execute(QStringLiteral("DELETE FROM tblcostcount"))
        || !analyzeTable(dbType, QStringLiteral("tblcostcount"), error))
        return false;
    const ComputeCostsResult costs = computeCostsOn(DbConnection, Settings::text(Setting::Billing));
    *error = QStringLiteral("Compute Costs: ") + costs.error;
    return costs.ok;
}

// state.range(0) is the DBType: 1 MariaDB, 3 PostgreSQL.
void runPresetVariants(benchmark::State& state, const QList<PresetVariant>& variants)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString dbType = benchServer(state).dbType;
    const QString server = benchServer(state).name;
    // The report runs on a connection of its own, as the window's job runs it.
    const QString reportConnection = QStringLiteral("BenchReport");
    if (!openBenchDatabase(state, dbType) || !openReportConnection(state, reportConnection))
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
            // The stored costs are Compute Costs' own: none before it.
            if (!fillPresetCalls(calls, &error, false)) {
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
                    [&] { result = PresetReportRun::run(request, reportConnection); },
                    [&](qint64* rows, QString* error) {
                        QDir(result.runFolder).removeRecursively();
                        *rows = result.rows;
                        *error = result.error;
                        return result.outcome == PresetReportResult::Outcome::Done;
                    },
                    variant.afterComputeCosts ? computeCostsNow : std::function<bool(QString*)>(), reportConnection);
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
    Database::closeConnection(reportConnection);
    CloseDatabase();
}

void BM_PresetReport(benchmark::State& state)
{
    runPresetVariants(state, {{"coloured HTML, computed costs", false, false}, {"CSV, stored costs right after Compute Costs", true, false, true}});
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
