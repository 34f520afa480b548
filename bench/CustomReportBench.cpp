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
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString dbType = QString::number(state.range(0));
    const QString server = dbType == "1" ? "MariaDB" : "PostgreSQL";
    if (!openBenchDatabase(state, dbType))
        return;
    QString error;
    const bool addedSite = PresetCalls::addSiteIfNone();
    CustomReportRequest request;
    request.reportName = "Custom Bench";
    request.columns.fill(true);
    request.user = "Bench";
    const QString sql = QStringLiteral("SELECT * FROM tblphonedata");   // the run's own query
    const QList<int> sizes = PresetCalls::benchSizes();
    for (auto _ : state) {
        QList<RunFigures> figures;
        for (const int calls : sizes) {
            PresetCalls::cleanPresetTables(DbConnection);
            if (!PresetCalls::fillPresetCalls(calls, &error)) {
                state.SkipWithError(qPrintable(error));
                break;
            }
            const RunFigures client = measureClient(dbType, sql, &error);
            if (client.clientSeconds <= 0) {
                state.SkipWithError(qPrintable(error));
                break;
            }
            CustomReportResult result;
            const RunFigures f = measureRun(
                client, [&] { result = CustomReportRun::run(request, DbConnection); });
            if (result.outcome != CustomReportResult::Outcome::Done) {
                state.SkipWithError(qPrintable(result.error));
                break;
            }
            QDir(result.report.runFolder).removeRecursively();
            printRun(server + " custom HTML, all 13 columns (" + sql + ")", result.rows,
                     dbType == "1" ? "mariadb -B -e" : "psql \\copy TO", f);
            figures.append(f);
        }
        if (figures.size() == 2)
            printMemory(server + " custom HTML", sizes[0], figures[0], sizes[1], figures[1]);
    }
    PresetCalls::cleanPresetTables(DbConnection);
    Recordset(DbConnection).execute("DELETE FROM tbllogging WHERE Data = ?", {"Report Run - Custom Bench"});
    if (addedSite)
        SiteTable(DbConnection).remove(1);
    CloseDatabase();
}

BENCHMARK(BM_CustomReport)
    ->ArgName("DBType")
    ->Arg(1)
    ->Arg(3)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
