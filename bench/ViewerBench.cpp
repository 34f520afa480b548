// The report viewer on a 100,000-row coloured report made by the preset
// report run: time from loading the viewer on the report file to its first
// page laid out (offscreen), against setHtml of that page's HTML held in
// memory; and the viewer's memory growth for 1,000 and for 100,000 rows.
#include "bench/BenchApplication.h"
#include "bench/PresetCalls.h"
#include "reports/common/Session.h"
#include "reports/common/WorkFolder.h"
#include "reports/reports/Form8.h"
#include "reports/reports/PresetReportRun.h"
#include "reports/reports/ReportPages.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SiteTable.h"
#include "shared/modReg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace Reports;

namespace {

using namespace PresetCalls;

constexpr int Calls = 100000;
constexpr int Rounds = 5;

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

// Lays the browser's document out completely, as showing it needs.
void layOut(QTextBrowser* browser)
{
    benchmark::DoNotOptimize(browser->document()->size());
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

struct Measured {
    double viewerSeconds = 0;
    double setHtmlSeconds = 0;
    qint64 growthBytes = 0;        // median over the rounds
    qint64 firstGrowthBytes = 0;   // the first round (the first one of all loads fonts and styles)
    int pages = 0;
};

// The viewer on copies of the report (it deletes the file it shows when it
// closes), and setHtml of the first page on a browser of the same size.
Measured measure(const PresetReportResult& report, Session& session)
{
    const ReportLayout layout = report.layout();
    QString error;
    const auto pages = ReportPages::open(report.file, layout, &error);
    if (!pages)
        return {};
    const QString firstPage = pages->pageHtml(0);
    QList<double> viewerTimes;
    QList<double> setHtmlTimes;
    QList<double> growths;
    Measured measured;
    measured.pages = pages->pageCount();
    for (int round = 0; round < Rounds; ++round) {
        const QString copy = QDir(report.runFolder).filePath(QStringLiteral("view%1.tmp").arg(round));
        QFile::remove(copy);
        QFile::copy(report.file, copy);
        QApplication::processEvents();

        const qint64 before = residentBytes();
        QElapsedTimer timer;
        timer.start();
        auto* viewer = new Form8(session);
        viewer->show();
        viewer->showReport(copy, QString(), layout);
        auto* browser = viewer->findChild<QTextBrowser*>(QStringLiteral("WebBrowser1"));
        layOut(browser);
        viewerTimes << timer.nsecsElapsed() / 1e9;
        growths << double(residentBytes() - before);

        QTextBrowser plain;
        plain.resize(browser->size());
        plain.show();
        QApplication::processEvents();
        timer.restart();
        plain.setHtml(firstPage);
        layOut(&plain);
        setHtmlTimes << timer.nsecsElapsed() / 1e9;

        delete viewer;
        QApplication::processEvents();
    }
    measured.viewerSeconds = median(viewerTimes);
    measured.setHtmlSeconds = median(setHtmlTimes);
    measured.growthBytes = qint64(median(growths));
    measured.firstGrowthBytes = qint64(growths.value(0));
    return measured;
}

void BM_ViewerFirstPage(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    writeProductValue("DBType", "1");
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
    // The same coloured report, cut to 1,000 rows and whole.
    QList<PresetReportResult> reports;
    for (const int top : {1000, 0}) {
        PresetReportRequest request = benchRequest(false);
        request.definition->top = top;
        reports << PresetReportRun::run(request, DbConnection);
        WorkFolder::hold(reports.last().runFolder);   // the next run clears earlier folders otherwise
        if (reports.last().outcome != PresetReportResult::Outcome::Done) {
            state.SkipWithError(qPrintable(reports.last().error));
            break;
        }
    }
    Session session;
    session.AccessRights = Rights(QStringLiteral("1111111"));
    double worst = 0;
    for (auto _ : state) {
        if (reports.size() < 2)
            break;
        for (const PresetReportResult& report : reports) {
            const Measured m = measure(report, session);
            const double ratio = m.setHtmlSeconds > 0 ? m.viewerSeconds / m.setHtmlSeconds : 0;
            if (report.rows == Calls)
                worst = ratio;
            std::printf("%lld rows (%lld bytes, %d pages): viewer to first page %.1f ms; setHtml of that page "
                        "%.1f ms; ratio %.2f; viewer memory growth %lld KB (first round %lld KB)\n",
                        report.rows, QFileInfo(report.file).size(), m.pages, m.viewerSeconds * 1000,
                        m.setHtmlSeconds * 1000, ratio, m.growthBytes / 1024, m.firstGrowthBytes / 1024);
            std::fflush(stdout);
        }
    }
    state.counters["ratio"] = worst;
    for (const PresetReportResult& report : reports)
        WorkFolder::release(report.runFolder);
    cleanPresetTables(DbConnection);
    Recordset(DbConnection).execute("DELETE FROM tbllogging WHERE Data = ?", {"Report Run - Bench"});
    if (addedSite)
        SiteTable(DbConnection).remove(1);
    CloseDatabase();
}

BENCHMARK(BM_ViewerFirstPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
