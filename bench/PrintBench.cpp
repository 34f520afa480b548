// Printing a report to a PDF file: the coloured preset report over the
// calls of benchSizes(), printed as Print in the print preview and "To
// Printer" print it on their worker (every row indexed, then each page laid
// out, drawn and dropped). Peak memory under 150 MB at each size; the time
// per page at the largest size at most 1.5 times that at the first. Three
// runs at the first size, one at the others (a million calls print for
// minutes).
#include "bench/BenchApplication.h"
#include "bench/BenchDatabase.h"
#include "bench/Figures.h"
#include "bench/PeakMemory.h"
#include "bench/PresetCalls.h"
#include "reports/common/WorkFolder.h"
#include "reports/reports/PresetReportRun.h"
#include "reports/reports/ReportPages.h"
#include "reports/reports/ReportPrinter.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SiteTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Reports;

namespace {

using namespace PresetCalls;

constexpr double PerPageBound = 1.5;

struct Printed {
    bool ok = false;
    int pages = 0;
    double seconds = 0;
    double peakMb = 0;
    double perPageMs() const { return pages > 0 ? seconds * 1000 / pages : 0; }
};

Printed printOnce(const PresetReportResult& report, const QString& pdf)
{
    Printed printed;
    PeakMemory::reset();
    QElapsedTimer timer;
    timer.start();
    QString error;
    auto pages = ReportPages::openFirstPage(report.file, report.layout(), &error);
    if (pages && pages->indexRest()) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printed.ok = ReportPrinter::print(*pages, printer, &error, [&printed](int done, int) {
            printed.pages = done;
            return true;
        });
    }
    printed.seconds = timer.nsecsElapsed() / 1e9;
    printed.peakMb = PeakMemory::megabytes();
    if (!printed.ok)
        std::printf("the report could not be printed: %s\n", qPrintable(error));
    QFile::remove(pdf);
    return printed;
}

// state.range(0) is the DBType.
void BM_PrintToPdf(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const BenchServer server = benchServer(state);
    if (!openBenchDatabase(state, server.dbType))
        return;
    const bool addedSite = addSiteIfNone();
    for (auto _ : state) {
        QList<double> firstPerPage;
        for (const int calls : benchSizes()) {
            QString error;
            cleanPresetTables(DbConnection);
            if (!fillPresetCalls(calls, &error)) {
                state.SkipWithError(qPrintable(error));
                break;
            }
            const PresetReportResult report = PresetReportRun::run(benchRequest(false), DbConnection);
            if (report.outcome != PresetReportResult::Outcome::Done) {
                state.SkipWithError(qPrintable(report.error));
                break;
            }
            const int runs = calls == benchSizes().first() ? Figures::Runs : 1;
            const QString what = QStringLiteral("print to PDF, %1 rows (%2 bytes)")
                                     .arg(report.rows)
                                     .arg(QFileInfo(report.file).size());
            QList<double> peaks;
            QList<double> perPage;
            for (int run = 0; run < runs; ++run) {
                const Printed p = printOnce(report, QDir(runtime.path()).filePath(QStringLiteral("bench.pdf")));
                if (!p.ok)
                    break;
                std::printf("%s, run %d: %d pages in %.1f s, %.2f ms a page, peak memory %.1f MB\n",
                            qPrintable(what), run + 1, p.pages, p.seconds, p.perPageMs(), p.peakMb);
                std::fflush(stdout);
                peaks << p.peakMb;
                perPage << p.perPageMs();
            }
            WorkFolder::release(report.runFolder);
            QDir(report.runFolder).removeRecursively();
            PeakMemory::report(QStringLiteral("print to PDF"), report.rows, peaks, PeakMemory::BoundMb, runs);
            if (firstPerPage.isEmpty()) {
                firstPerPage = perPage;
                Figures::note(what + QStringLiteral(": time a page"), perPage, " ms");
                continue;
            }
            // This size's time a page over the first size's median.
            const double base = Figures::spread(firstPerPage).median;
            QList<double> growth;
            for (const double value : perPage)
                growth << (base > 0 ? value / base : 0);
            Figures::report(what + QStringLiteral(": time a page / at %1 calls").arg(benchSizes().first()), growth,
                            Figures::atMost(PerPageBound), "x", runs);
        }
    }
    cleanPresetTables(DbConnection);
    Recordset(DbConnection).execute("DELETE FROM tbllogging WHERE Data = ?", {"Report Run - Bench"});
    if (addedSite)
        SiteTable(DbConnection).remove(1);
    CloseDatabase();
}

BENCHMARK(BM_PrintToPdf)->Apply(onPostgreSqlOnly);

} // namespace
