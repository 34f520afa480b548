// The custom report run over the preset benchmark's 100,000 calls with all
// 13 columns ticked, as HTML, against the bare forward-only read of every
// field of the same calls in the same run.
#include "bench/BenchApplication.h"
#include "bench/PresetCalls.h"
#include "reports/reports/CustomReportRun.h"
#include "shared/PreparedStatement.h"
#include "shared/modReg.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int Calls = 100000;

// The bare query: every field of every call, forward only.
double bareQuery(qint64* rows)
{
    QElapsedTimer timer;
    timer.start();
    PreparedStatement all(DbConnection);
    all.run("SELECT * FROM tblphonedata");
    QSqlQuery& query = all.query();
    const int columns = query.record().count();
    qint64 bytes = 0;
    *rows = 0;
    while (query.next()) {
        for (int i = 0; i < columns; ++i)
            bytes += query.value(i).toString().size();
        ++*rows;
    }
    benchmark::DoNotOptimize(bytes);
    return timer.nsecsElapsed() / 1e9;
}

// state.range(0) is the DBType: 1 MariaDB, 3 PostgreSQL.
void BM_CustomReport(benchmark::State& state)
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
    PresetCalls::cleanPresetTables(DbConnection);
    const bool addedSite = PresetCalls::addSiteIfNone();
    if (PresetCalls::fillPresetCalls(Calls, &error)) {
        CustomReportRequest request;
        request.reportName = "Custom Bench";
        request.columns.fill(true);
        request.user = "Bench";
        double ratio = 0;
        for (auto _ : state) {
            qint64 bareRows = 0;
            const double bare = bareQuery(&bareRows);
            QElapsedTimer timer;
            timer.start();
            const CustomReportResult result = CustomReportRun::run(request, DbConnection);
            const double report = timer.nsecsElapsed() / 1e9;
            if (result.outcome != CustomReportResult::Outcome::Done) {
                state.SkipWithError(qPrintable(result.error));
                break;
            }
            ratio = report / bare;
            std::printf("%s HTML, all 13 columns: %lld rows in %.2f s; bare query of %lld calls %.2f s; ratio %.2f\n",
                        server, result.rows, report, bareRows, bare, ratio);
            std::fflush(stdout);
        }
        state.counters["ratio"] = ratio;
    } else {
        state.SkipWithError(qPrintable(error));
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
