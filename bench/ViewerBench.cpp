// The report viewer on a coloured report made by the preset report run over
// the calls of benchSizes(), cut to 1,000 rows and whole: time from loading
// the viewer on the report file to its first page laid out (offscreen),
// over setHtml of that page's HTML held in memory (bound: at most 2), three
// runs a report; and beside it the viewer's memory growth and the time its
// page index takes in the background.
#include "bench/BenchApplication.h"
#include "bench/BenchDatabase.h"
#include "bench/Figures.h"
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

#include <cstdio>
#include <unistd.h>

using namespace Reports;

namespace {

using namespace PresetCalls;

constexpr double RatioBound = 2;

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

// One round: the viewer to its first page, setHtml of that page, the
// viewer's memory growth, and the time its page index takes after.
struct Round {
    double viewerSeconds = 0;
    double setHtmlSeconds = 0;
    double indexedSeconds = 0;
    double growthKb = 0;
    double ratio() const { return setHtmlSeconds > 0 ? viewerSeconds / setHtmlSeconds : 0; }
};

// The viewer on a copy of the report (it deletes the file it shows when it
// closes), and setHtml of the first page on a browser of the same size,
// timed once the viewer has indexed every page, so its reading in the
// background does not share the machine with it.
Round measureOnce(const PresetReportResult& report, const ReportLayout& layout, const QString& firstPage,
                  Session& session, int round)
{
    const QString copy = QDir(report.runFolder).filePath(QStringLiteral("view%1.tmp").arg(round));
    QFile::remove(copy);
    QFile::copy(report.file, copy);
    QApplication::processEvents();

    Round measured;
    const qint64 before = residentBytes();
    QElapsedTimer timer;
    timer.start();
    auto* viewer = new Form8(session);
    viewer->show();
    viewer->showReport(copy, QString(), layout);
    auto* browser = viewer->findChild<QTextBrowser*>(QStringLiteral("WebBrowser1"));
    layOut(browser);
    measured.viewerSeconds = timer.nsecsElapsed() / 1e9;
    measured.growthKb = (residentBytes() - before) / 1024.0;
    while (!viewer->indexed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    measured.indexedSeconds = timer.nsecsElapsed() / 1e9;

    QTextBrowser plain;
    plain.resize(browser->size());
    plain.show();
    QApplication::processEvents();
    timer.restart();
    plain.setHtml(firstPage);
    layOut(&plain);
    measured.setHtmlSeconds = timer.nsecsElapsed() / 1e9;

    delete viewer;
    QApplication::processEvents();
    return measured;
}

// The figures of one report: Figures::Runs rounds, each printed.
bool measure(const PresetReportResult& report, Session& session, const QString& server)
{
    const ReportLayout layout = report.layout();
    QString error;
    const auto pages = ReportPages::open(report.file, layout, &error);
    if (!pages)
        return false;
    const QString firstPage = pages->pageHtml(0);
    const QString what = QStringLiteral("%1 viewer, %2 rows (%3 bytes, %4 pages)")
                             .arg(server)
                             .arg(report.rows)
                             .arg(QFileInfo(report.file).size())
                             .arg(pages->pageCount());
    QList<double> ratios;
    QList<double> growths;
    for (int round = 0; round < Figures::Runs; ++round) {
        const Round r = measureOnce(report, layout, firstPage, session, round);
        ratios << r.ratio();
        growths << r.growthKb;
        std::printf("%s, run %d: viewer to first page %.1f ms; setHtml of that page %.1f ms; ratio %.2f; "
                    "memory growth %.0f KB; every page indexed after %.1f ms\n",
                    qPrintable(what), round + 1, r.viewerSeconds * 1000, r.setHtmlSeconds * 1000, r.ratio(),
                    r.growthKb, r.indexedSeconds * 1000);
        std::fflush(stdout);
    }
    Figures::report(what + QStringLiteral(": first page / setHtml of it"), ratios, Figures::atMost(RatioBound));
    Figures::note(what + QStringLiteral(": memory growth"), growths, " KB");
    return true;
}

// The coloured report of the calls in the table, cut to 1,000 rows and
// whole; each kept until released (the next run clears earlier folders
// otherwise). Fewer than two after a failure, with *error set.
QList<PresetReportResult> makeReports(QString* error)
{
    QList<PresetReportResult> reports;
    for (const int top : {1000, 0}) {
        PresetReportRequest request = benchRequest(false);
        request.definition->top = top;
        reports << PresetReportRun::run(request, DbConnection);
        WorkFolder::hold(reports.last().runFolder);
        if (reports.last().outcome != PresetReportResult::Outcome::Done) {
            *error = reports.last().error;
            break;
        }
    }
    return reports;
}

// state.range(0) is the DBType.
void BM_ViewerFirstPage(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const BenchServer server = benchServer(state);
    if (!openBenchDatabase(state, server.dbType))
        return;
    const bool addedSite = addSiteIfNone();
    Session session;
    session.AccessRights = Rights(QStringLiteral("1111111"));
    for (auto _ : state) {
        for (const int calls : benchSizes()) {
            QString error;
            cleanPresetTables(DbConnection);
            if (!fillPresetCalls(calls, &error)) {
                state.SkipWithError(qPrintable(error));
                break;
            }
            const QList<PresetReportResult> reports = makeReports(&error);
            bool measured = reports.size() == 2;
            for (qsizetype r = 0; measured && r < reports.size(); ++r)
                measured = measure(reports.at(r), session, server.name);
            for (const PresetReportResult& report : reports) {
                WorkFolder::release(report.runFolder);
                QDir(report.runFolder).removeRecursively();
            }
            if (!measured) {
                state.SkipWithError(qPrintable(error.isEmpty() ? QStringLiteral("the report's pages cannot be read") : error));
                break;
            }
        }
    }
    cleanPresetTables(DbConnection);
    Recordset(DbConnection).execute("DELETE FROM tbllogging WHERE Data = ?", {"Report Run - Bench"});
    if (addedSite)
        SiteTable(DbConnection).remove(1);
    CloseDatabase();
}

BENCHMARK(BM_ViewerFirstPage)->Apply(onBothServers);

} // namespace
