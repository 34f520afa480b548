// The custom report run over the preset benchmark's 100,000 calls with all
// 13 columns ticked, as HTML, against the bare forward-only read of every
// field of the same calls in the same run.
#include "bench/ReportCalls.h"
#include "reports/reports/CustomReportRun.h"

#include <QTemporaryDir>

#include <cstdio>

namespace {

// state.range(0) is the DBType: 1 MariaDB, 3 PostgreSQL.
void BM_CustomReport(benchmark::State& state)
{
    ensureBenchApplication();
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString dbType = QString::number(state.range(0));
    const char* server = dbType == "1" ? "MariaDB" : "PostgreSQL";
    const ReportBench::ServerCalls calls(dbType);
    if (!calls.error().isEmpty()) {
        state.SkipWithError(qPrintable(calls.error()));
        return;
    }
    CustomReportRequest request;
    request.reportName = "Bench";
    request.columns.fill(true);
    request.user = "Bench";
    double ratio = 0;
    for (auto _ : state) {
        qint64 bareRows = 0;
        const double bare = ReportBench::bareRead(&bareRows);
        QElapsedTimer timer;
        timer.start();
        const CustomReportResult result = CustomReportRun::run(request, DbConnection);
        const double report = timer.nsecsElapsed() / 1e9;
        if (result.outcome != CustomReportResult::Outcome::Done) {
            state.SkipWithError(qPrintable(result.error));
            break;
        }
        ratio = report / bare;
        std::printf("%s HTML, all 13 columns: %lld rows in %.2f s; bare read of %lld calls %.2f s; ratio %.2f\n",
                    server, result.rows, report, bareRows, bare, ratio);
        std::fflush(stdout);
    }
    state.counters["ratio"] = ratio;
}

BENCHMARK(BM_CustomReport)
    ->ArgName("DBType")
    ->Arg(1)
    ->Arg(3)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
