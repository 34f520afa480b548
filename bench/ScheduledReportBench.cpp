// The scheduled run as cron starts it (the task file and the settings read
// as in production, costs computed, stored costs in the table) over 100,000
// and 1,000,000 varied calls on each server, with the area, country and
// cost columns on, against the server's own client exporting the same rows
// to CSV; and the run's peak memory at both sizes.
#include "bench/BenchApplication.h"
#include "bench/BenchDatabase.h"
#include "bench/ClientExport.h"
#include "bench/PresetCalls.h"
#include "reports/common/ProgramValues.h"
#include "reports/scheduled/ScheduledQuery.h"
#include "reports/scheduled/ScheduledRun.h"
#include "reports/scheduled/ScheduledTask.h"
#include "shared/Database.h"
#include "shared/Modini.h"
#include "shared/SiteTable.h"
#include "shared/modReg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Reports;

namespace {

using namespace PresetCalls;

// The report definition the task names, written below as Reports/Standard/STD_Bench.ovt, so that
// the run and the query built before the loop read the same file, with Area and Site in its data
// and Cost in its options.
const QByteArray Definition = "[Data]\r\nDate=True\r\nTime=True\r\nDuration=True\r\nExtension=True\r\nName=True\r\n"
                              "DestNum=True\r\nInternal=False\r\nArea=True\r\nSite=True\r\n"
                              "[Options]\r\nCost=True\r\nTitle=Bench\r\nTop=0\r\n";

// state.range(0) is the DBType: 1 MariaDB, 3 PostgreSQL.
void BM_ScheduledReport(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir runtime;
    // XDG_RUNTIME_DIR points at a temporary folder, so whatever the run places there goes when
    // runtime is destroyed at the end.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString dbType = benchServer(state).dbType;
    const QString server = benchServer(state).name;
    QTemporaryDir program;
    QDir(program.path()).mkpath("Reports/Standard");
    QDir(program.path()).mkpath("Reports/Scheduled");
    QDir(program.path()).mkpath("out");
    writeFile(QDir(program.path()).filePath("Reports/Standard/STD_Bench.ovt"), Definition);
    setProgramFolder(program.path());

    // These values must be written before loadDatabaseSettings, so that the settings it reads name
    // the server under test (state.range(0)).
    writeProductValue("DBType", dbType);
    writeProductValue("Providers", "2");
    writeProductValue("Billing", "M");
    writeProductValue("CostCompute", "0");
    loadDatabaseSettings();
    QString error;
    ScheduledTask task;
    task.name = "Bench";
    task.report = "Bench";
    task.user = "Bench";
    task.output = "File";
    task.outputLocation = QDir(program.path()).filePath("out") + "/";
    task.site = "ALL";
    // The task file must exist before its keys are read back below. If writing it fails, or the
    // job database does not open, the benchmark is skipped with that error.
    if (!ScheduledTasks::writeFile(task, &error) || !OpenDatabase(jobDatabaseSettings(), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const QString taskPath = ScheduledTasks::filePath(task.name);
    // Each argument of the run is read back from the General section of the task file, so the run
    // gets what the file holds, not the fields of task.
    const auto key = [&taskPath](const char* name) { return ReadIni("General", QLatin1String(name), taskPath); };
    // addedSite records whether a site was added here, so that the cleanup removes only that one.
    const bool addedSite = addSiteIfNone();
    QString definitionError;
    const auto read = PresetDefinition::readFile(QDir(program.path()).filePath("Reports/Standard/STD_Bench.ovt"),
                                                 "Bench", &definitionError);
    // The SQL for this server's dialect, built from the definition read from disk;
    // measureReportRuns receives it with the run.
    const QString sql = ScheduledQuery::build(*read, {}, Database::dialect(DbConnection)->server()).sql;

    const QList<int> sizes = benchSizes();
    const QString what = server + " scheduled run";
    for (auto _ : state) {
        QList<QList<RunFigures>> figures;
        for (const int calls : sizes) {
            // The tables are emptied before each size, so a run over 1,000,000 calls does not also
            // see the 100,000 of the size before.
            cleanPresetTables(DbConnection);
            if (!fillPresetCalls(calls, &error)) {
                state.SkipWithError(qPrintable(error));
                break;
            }
            ScheduledRunResult result;
            const QList<RunFigures> runs = measureReportRuns(
                state, what, dbType, sql,
                [&] {
                    result = RunScheduledReport(key("Report"), key("User"), key("Output"), key("OutputLocation"),
                                                taskPath);
                },
                [&](qint64* rows, QString* error) {
                    // Removing the delivered file keeps out from piling up copies over the runs.
                    // Only the Delivered outcome counts as a good run.
                    QFile::remove(result.deliveredTo);
                    *rows = result.rows;
                    *error = result.error;
                    return result.outcome == ScheduledRunResult::Outcome::Delivered;
                });
            // Fewer runs than Figures::Runs means a run failed. The larger sizes are not tried, so
            // figures stays shorter than sizes and no growth is reported.
            if (runs.size() < Figures::Runs)
                break;
            figures.append(runs);
        }
        // Growth is reported only when every size was measured and there are at least two sizes,
        // comparing the first with the last.
        if (figures.size() == sizes.size() && sizes.size() > 1)
            reportGrowth(what, sizes.first(), figures.first(), sizes.last(), figures.last());
    }
    // The program folder is cleared last, after the tables are emptied, the added site is removed
    // and the database is closed.
    cleanPresetTables(DbConnection);
    if (addedSite)
        SiteTable(DbConnection).remove(1);
    CloseDatabase();
    setProgramFolder({});
}

BENCHMARK(BM_ScheduledReport)->Apply(onBothServers);

} // namespace
