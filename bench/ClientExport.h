#pragma once

#include "bench/BenchServers.h"
#include "bench/Figures.h"
#include "bench/PeakMemory.h"
#include "bench/ServerCpu.h"
#include "shared/Database.h"
#include "shared/SilenceWatch.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <functional>

// What a user could run instead of a report: the server's own client
// exporting the same rows to a CSV file (psql's \copy (SELECT ...) TO on
// PostgreSQL, mariadb -B -e on MariaDB, over the compressed protocol the
// product's connection uses), as the server's administrator.
// Seconds; 0 with error set when the client failed. *serverCpu, when
// given, is the server's CPU time for the export. compressed asks the
// MariaDB client for the compressed protocol, which the product's own
// connection uses (OPTION=165932 holds its compression bit).
inline double clientExportSeconds(const QString& dbType, const QString& sql, qint64* bytes, QString* error,
                                  double* serverCpu = nullptr, bool compressed = false)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("rows.csv"));
    QStringList arguments = serverClientArguments(dbType);
    QString program;
    QString output;
    if (dbType == "1") {
        program = QStringLiteral("mariadb");
        if (compressed)
            arguments << QStringLiteral("--compress");
        arguments << QStringLiteral("-B") << QStringLiteral("ORVANE") << QStringLiteral("-e") << sql;
        output = file;
    } else {
        program = QStringLiteral("psql");
        arguments << QStringLiteral("-X") << QStringLiteral("-q") << QStringLiteral("-d") << QStringLiteral("orvane")
                  << QStringLiteral("-c") << QStringLiteral("\\copy (%1) TO '%2' CSV").arg(sql, file);
    }
    const double serverBefore = ServerCpu::seconds();
    QElapsedTimer timer;
    timer.start();
    if (!runServerClient(dbType, program, arguments, {}, output, error))
        return 0;
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (serverCpu)
        *serverCpu = ServerCpu::seconds() - serverBefore;
    *bytes = QFileInfo(file).size();
    return seconds;
}

// One run's figures beside the client's, each printed with its bound.
struct RunFigures {
    double seconds = 0;
    double clientSeconds = 0;
    double peakMb = 0;
    double cpuSeconds = 0;              // the run's own CPU time (the server's not included)
    double serverCpuSeconds = 0;        // the test servers' CPU time over the run
    double clientServerCpuSeconds = 0;  // and over the client's export, where measured
    double compressedClientSeconds = 0; // MariaDB: the client over the product's compressed protocol
    // The time the bound is against: on MariaDB the client over the same
    // compressed protocol as the product's connection, whose settings fix
    // compression on; elsewhere the client.
    double boundSeconds() const { return compressedClientSeconds > 0 ? compressedClientSeconds : clientSeconds; }
    double ratio() const { return boundSeconds() > 0 ? seconds / boundSeconds() : 0; }
};

// The client's export of sql, as the figures a run is measured against:
// on MariaDB over the compressed protocol (the bound) and the plain one
// (printed for comparison). clientSeconds is 0 with error set when the
// client failed.
inline RunFigures measureClient(const QString& dbType, const QString& sql, QString* error)
{
    RunFigures f;
    qint64 bytes = 0;
    f.clientSeconds = clientExportSeconds(dbType, sql, &bytes, error, &f.clientServerCpuSeconds);
    if (f.clientSeconds > 0 && dbType == "1")
        f.compressedClientSeconds = clientExportSeconds(dbType, sql, &bytes, error, nullptr, true);
    return f;
}

constexpr double TimeRatioBound = 3.0;

// One run's line: "<what>, <rows> rows, run 1: 2.10 s; <client> 0.70 s; ratio 3.00; peak memory 40.1 MB;
// own CPU 1.20 s; server CPU 0.90 s (0.40 s for the plain client)"; on MariaDB the
// client is the one over the compressed protocol, the plain one beside it.
inline void printRun(const QString& what, qint64 rows, int run, const char* client, const RunFigures& f)
{
    const bool compressed = f.compressedClientSeconds > 0;
    std::printf("%s, %lld rows, run %d: %.2f s; %s%s %.2f s; ratio %.2f; peak memory %.1f MB; "
                "own CPU %.2f s; server CPU %.2f s (%.2f s for the plain client)\n",
                qPrintable(what), rows, run + 1, f.seconds,
                compressed ? "over the product's compressed protocol, " : "",
                compressed ? "mariadb --compress -B -e" : client, f.boundSeconds(), f.ratio(), f.peakMb,
                f.cpuSeconds, f.serverCpuSeconds, f.clientServerCpuSeconds);
    if (compressed)
        std::printf("    beside the plain client (%s): %.2f s; ratio %.2f\n", client, f.clientSeconds,
                    f.clientSeconds > 0 ? f.seconds / f.clientSeconds : 0);
    std::fflush(stdout);
}

// The figures of a report's runs at one size: its time over the client's
// (the bound is on the client over the product's compressed protocol on
// MariaDB, the plain client's ratio printed beside it) and its peak memory.
inline void reportRuns(const QString& what, qint64 rows, const char* client, const QList<RunFigures>& runs)
{
    QList<double> ratios;
    QList<double> plainRatios;
    QList<double> peaks;
    bool compressed = false;
    for (const RunFigures& f : runs) {
        ratios.append(f.ratio());
        plainRatios.append(f.clientSeconds > 0 ? f.seconds / f.clientSeconds : 0);
        peaks.append(f.peakMb);
        compressed |= f.compressedClientSeconds > 0;
    }
    const QString name = QStringLiteral("%1, %2 rows: time / ").arg(what).arg(rows);
    Figures::report(name + (compressed ? QStringLiteral("mariadb --compress -B -e") : QLatin1String(client)), ratios,
                    Figures::atMost(TimeRatioBound));
    if (compressed)
        Figures::note(name + QLatin1String(client), plainRatios);
    PeakMemory::report(what, rows, peaks);
}

// Times work() with the peak memory over it, beside the client's figures.
template <typename Work>
RunFigures measureRun(RunFigures f, Work&& work)
{
    PeakMemory::reset();
    const double serverBefore = ServerCpu::seconds();
    const std::clock_t cpuBefore = std::clock();
    QElapsedTimer timer;
    timer.start();
    work();
    f.seconds = timer.nsecsElapsed() / 1e9;
    f.cpuSeconds = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    f.serverCpuSeconds = ServerCpu::seconds() - serverBefore;
    f.peakMb = PeakMemory::megabytes();
    return f;
}

// A report run Figures::Runs times, each beside the client's export of
// sql: each run printed, then the figures. run() runs the report once
// (timed); settle(&rows, &error) then says whether it was done and clears
// what it left (untimed); false skips the benchmark with its error.
// before(&error), when given, runs right before each run (untimed, after
// the client's export), false skipping the benchmark likewise. The runs
// measured (fewer than Figures::Runs after a failure).
// The run's longest call is measured on connection.
template <typename Run, typename Settle>
QList<RunFigures> measureReportRuns(benchmark::State& state, const QString& what, const QString& dbType,
                                    const QString& sql, Run&& run, Settle&& settle,
                                    const std::function<bool(QString*)>& before = {},
                                    const QString& connection = DbConnection)
{
    const char* client = dbType == "1" ? "mariadb -B -e" : "psql \\copy TO";
    std::printf("%s: %s\n", qPrintable(what), qPrintable(sql));
    QList<RunFigures> runs;
    qint64 rows = 0;
    for (int i = 0; i < Figures::Runs; ++i) {
        QString error;
        const RunFigures exported = measureClient(dbType, sql, &error);
        if (exported.clientSeconds <= 0) {
            state.SkipWithError(qPrintable(error));
            return runs;
        }
        if (before && !before(&error)) {
            state.SkipWithError(qPrintable(error));
            return runs;
        }
        const QSqlDriver* driver = Database::connection(connection).driver();
        SilenceWatch::takeLongestCall(driver);
        const RunFigures f = measureRun(exported, run);
        // Each call of a run waits for its answer within AnswerLimit, not the
        // run's whole time: how far the longest stays from it.
        std::printf("%s, run %d: whole run %.2f s, longest call %.3f s, AnswerLimit %d s\n", qPrintable(what), i + 1,
                    f.seconds, SilenceWatch::takeLongestCall(driver).count() / 1000.0,
                    SilenceWatch::limit(driver).value_or(0));
        if (!settle(&rows, &error)) {
            state.SkipWithError(qPrintable(error));
            return runs;
        }
        printRun(what, rows, i, client, f);
        runs.append(f);
    }
    reportRuns(what, rows, client, runs);
    return runs;
}

// The growth of a report's peak memory from the smaller size to the larger.
inline void reportGrowth(const QString& what, qint64 smallRows, const QList<RunFigures>& small, qint64 largeRows,
                         const QList<RunFigures>& large)
{
    const auto peaks = [](const QList<RunFigures>& runs) {
        QList<double> mb;
        for (const RunFigures& f : runs)
            mb.append(f.peakMb);
        return mb;
    };
    PeakMemory::reportGrowth(what, smallRows, peaks(small), largeRows, peaks(large));
}
