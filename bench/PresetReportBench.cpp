// The preset report run over 100,000 varied calls with every column on and
// providers with countries, against the bare forward-only read of every
// field of the same calls: coloured HTML with computed costs, and CSV with
// stored costs.
#include "bench/BenchApplication.h"
#include "bench/PresetCalls.h"
#include "reports/reports/PresetReportRun.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"
#include "shared/SiteTable.h"
#include "shared/modReg.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace PresetCalls;

constexpr int Calls = 100000;

// state.range(0) is the DBType: 1 MariaDB, 3 PostgreSQL.
void BM_PresetReport(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString dbType = QString::number(state.range(0));
    const char* server = dbType == "1" ? "MariaDB" : "PostgreSQL";
    writeProductValue("DBType", dbType);
    loadDatabaseSettings();
    QString error;
    if (!OpenDatabase(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    cleanPresetTables(DbConnection);
    const bool addedSite = addSiteIfNone();
    if (!fillPresetCalls(Calls, &error)) {
        state.SkipWithError(qPrintable(error));
        cleanPresetTables(DbConnection);
        CloseDatabase();
        return;
    }
    double worst = 0;
    for (auto _ : state) {
        for (const bool csv : {false, true}) {
            qint64 bareRows = 0;
            const double bare = bareRead("SELECT * FROM tblphonedata", &bareRows);
            QElapsedTimer timer;
            timer.start();
            const PresetReportResult result = PresetReportRun::run(benchRequest(csv), DbConnection);
            const double report = timer.nsecsElapsed() / 1e9;
            if (result.outcome != PresetReportResult::Outcome::Done) {
                state.SkipWithError(qPrintable(result.error));
                break;
            }
            const double ratio = report / bare;
            worst = std::max(worst, ratio);
            std::printf("%s %s: %lld rows in %.2f s; bare read of %lld calls %.2f s; ratio %.2f\n", server,
                        csv ? "CSV, stored costs" : "coloured HTML, computed costs", result.rows, report, bareRows,
                        bare, ratio);
            std::fflush(stdout);
        }
    }
    state.counters["ratio"] = worst;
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
