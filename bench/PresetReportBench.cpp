// The preset report run over 100,000 varied calls with every column on and
// providers with countries, against the bare forward-only read of every
// field of the same calls: coloured HTML with computed costs, and CSV with
// stored costs.
#include "bench/ReportCalls.h"
#include "reports/reports/PresetReportRun.h"

#include <QTemporaryDir>

#include <cstdio>

namespace {

PresetReportRequest request(bool csv)
{
    PresetReportRequest r;
    r.reportName = "Bench";
    PresetDefinition d;
    ReportDataFlags& f = d.flags;
    f.Date = f.Time = f.Duration = f.Extension = f.Name = f.NumRings = f.OrigNum = f.DestNum = true;
    f.Forward = f.Trunk = f.Account = f.Area = f.Site = f.Cost = true;
    d.title = "Bench";
    r.definition = d;
    r.output = csv ? ReportOutput::External : ReportOutput::Screen;
    r.settings.Providers = "2";
    r.settings.AreaCode = "1";
    if (!csv) {
        r.settings.V1Reports = "1";
        r.settings.rptTC = "002001118";
        r.settings.rptTHC = "180003000";
        r.settings.rptTDC = "254254170";
        r.settings.rptTBC = "162196091";
    }
    r.user = "Bench";
    r.costCompute = [csv] { return csv ? QStringLiteral("1") : QStringLiteral("0"); };
    return r;
}

// state.range(0) is the DBType: 1 MariaDB, 3 PostgreSQL.
void BM_PresetReport(benchmark::State& state)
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
    double worst = 0;
    for (auto _ : state) {
        for (const bool csv : {false, true}) {
            qint64 bareRows = 0;
            const double bare = ReportBench::bareRead(&bareRows);
            QElapsedTimer timer;
            timer.start();
            const PresetReportResult result = PresetReportRun::run(request(csv), DbConnection);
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
}

BENCHMARK(BM_PresetReport)
    ->ArgName("DBType")
    ->Arg(1)
    ->Arg(3)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
