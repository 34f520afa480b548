// The preset report run over 100,000 and 1,000,000 varied calls on each
// server, every column on and providers with countries, its cost setting
// read from the registry as in production: coloured HTML with costs
// computed, and CSV with the stored costs. Against the server's own client
// exporting the report's rows to CSV; and the run's peak memory.
#include "bench/BenchApplication.h"
#include "bench/BenchDatabase.h"
#include "bench/ClientExport.h"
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

// state.range(0) is the DBType: 1 MariaDB, 3 PostgreSQL.
void BM_PresetReport(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString dbType = QString::number(state.range(0));
    const QString server = dbType == "1" ? "MariaDB" : "PostgreSQL";
    if (!openBenchDatabase(state, dbType))
        return;
    QString error;
    const bool addedSite = addSiteIfNone();
    const QList<int> sizes = benchSizes();
    for (auto _ : state) {
        QMap<bool, QList<RunFigures>> figures;
        for (const int calls : sizes) {
            cleanPresetTables(DbConnection);
            if (!fillPresetCalls(calls, &error)) {
                state.SkipWithError(qPrintable(error));
                break;
            }
            for (const bool csv : {false, true}) {
                PresetReportRequest request = benchRequest(csv);
                request.costCompute = nullptr;   // read from the registry
                writeProductValue("CostCompute", csv ? "1" : "0");
                const QString sql = PresetQuery::build(*request.definition, request.effectiveBoxes(), false,
                                                       Database::dialect(DbConnection)->server())
                                        .sql;
                qint64 bytes = 0;
                double clientServerCpu = 0;
                const double client = clientExportSeconds(dbType, sql, &bytes, &error, &clientServerCpu);
                if (client <= 0) {
                    state.SkipWithError(qPrintable(error));
                    break;
                }
                PresetReportResult result;
                const RunFigures f = measureRun(
                    client, [&] { result = PresetReportRun::run(request, DbConnection); }, clientServerCpu);
                if (result.outcome != PresetReportResult::Outcome::Done) {
                    state.SkipWithError(qPrintable(result.error));
                    break;
                }
                QDir(result.runFolder).removeRecursively();
                printRun(server + (csv ? " preset CSV, stored costs" : " preset coloured HTML, computed costs") + " ("
                             + sql + ")",
                         result.rows, dbType == "1" ? "mariadb -B -e" : "psql \\copy TO", f);
                figures[csv].append(f);
            }
        }
        for (const bool csv : {false, true}) {
            if (figures[csv].size() == 2)
                printMemory(server + (csv ? " preset CSV" : " preset HTML"), sizes[0], figures[csv][0], sizes[1],
                            figures[csv][1]);
        }
    }
    cleanPresetTables(DbConnection);
    Recordset(DbConnection).execute("DELETE FROM tbllogging WHERE Data = ?", {"Report Run - Bench"});
    if (addedSite)
        SiteTable(DbConnection).remove(1);
    CloseDatabase();
}

BENCHMARK(BM_PresetReport)
    ->ArgName("DBType")
    ->Arg(1)
    ->Arg(3)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
