// A scheduled report run over 100,000 varied calls on PostgreSQL, with the
// area, country and cost columns on, costs computed and the shipped
// reference tables loaded, against the bare read of every field of every
// row of the same report query, in the same run. Aim: the run within three
// times the bare read.
#include "bench/BenchApplication.h"
#include "bench/PresetCalls.h"
#include "reports/common/ProgramValues.h"
#include "reports/scheduled/ScheduledQuery.h"
#include "reports/scheduled/ScheduledRun.h"
#include "shared/Database.h"
#include "shared/SiteTable.h"
#include "shared/modReg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace PresetCalls;

constexpr int Calls = 100000;

const QByteArray Definition = "[Data]\r\nDate=True\r\nTime=True\r\nDuration=True\r\nExtension=True\r\nName=True\r\n"
                              "DestNum=True\r\nInternal=False\r\nArea=True\r\nSite=True\r\n"
                              "[Options]\r\nCost=True\r\nTitle=Bench\r\nTop=0\r\n";

void BM_ScheduledReport(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QTemporaryDir program;
    QDir(program.path()).mkpath("Reports/Standard");
    QDir(program.path()).mkpath("Reports/Scheduled");
    QDir(program.path()).mkpath("out");
    QFile definition(QDir(program.path()).filePath("Reports/Standard/STD_Bench.ovt"));
    definition.open(QIODevice::WriteOnly);
    definition.write(Definition);
    definition.close();
    setProgramFolder(program.path());

    writeProductValue("DBType", "3");
    loadDatabaseSettings();
    QString error;
    if (!OpenDatabase(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    cleanPresetTables(DbConnection);
    SiteTable sites(DbConnection);
    const bool addedSite = sites.readAll().value_or(QList<SiteRow>{}).isEmpty();
    if (addedSite) {
        SiteRow site;
        site.ID = 1;
        site.Name = "Bench";
        site.Area = "0113";
        site.VM = "2999";
        sites.insert(site);
    }
    if (!fillPresetCalls(Calls, &error)) {
        state.SkipWithError(qPrintable(error));
        cleanPresetTables(DbConnection);
        CloseDatabase();
        return;
    }

    ScheduledRunRequest request;
    request.report = "Standard\\STD_Bench.ovt";
    request.output = "File";
    request.outputLocation = QDir(program.path()).filePath("out");
    request.Providers = "2";
    request.Billing = "M";
    request.costCompute = [] { return QStringLiteral("0"); };
    request.programFolder = program.path();
    QString definitionError;
    const auto read = PresetDefinition::readFile(definition.fileName(), "Bench", &definitionError);
    const QString sql = ScheduledQuery::build(*read, request.filters, SqlDialect::Server::PostgreSql).sql;

    double ratio = 0;
    for (auto _ : state) {
        qint64 bareRows = 0;
        const double bare = bareRead(sql, &bareRows);
        QElapsedTimer timer;
        timer.start();
        const ScheduledRunResult result = ScheduledRun::run(request, DbConnection, QDate(2024, 3, 5));
        const double scheduled = timer.nsecsElapsed() / 1e9;
        if (result.outcome != ScheduledRunResult::Outcome::Delivered) {
            state.SkipWithError(qPrintable(result.error));
            break;
        }
        ratio = scheduled / bare;
        std::printf("PostgreSQL scheduled run: %lld rows in %.2f s; bare read of %lld rows (%s) %.2f s; ratio %.2f\n",
                    result.rows, scheduled, bareRows, qPrintable(sql), bare, ratio);
        std::fflush(stdout);
    }
    state.counters["ratio"] = ratio;
    cleanPresetTables(DbConnection);
    if (addedSite)
        sites.remove(1);
    CloseDatabase();
    setProgramFolder({});
}

BENCHMARK(BM_ScheduledReport)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
