#pragma once

#include "shared/Database.h"
#include "shared/modReg.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

// Opens the shared connection to the test server of dbType ("1" MariaDB,
// "3" PostgreSQL) the way the programs open a long run's, from the
// benchmark's registry, with its limits; false after telling the benchmark
// why it could not.
inline bool openBenchDatabase(benchmark::State& state, const QString& dbType)
{
    writeProductValue("DBType", dbType);
    loadDatabaseSettings();
    QString error;
    if (OpenDatabase(jobDatabaseSettings(), &error))
        return true;
    state.SkipWithError(qPrintable(error));
    return false;
}

// Opens the named connection as a report job opens its own, once the shared
// one is open: its calls wait up to ORVANE_BENCH_ANSWER_LIMIT seconds where
// that is set (else AnswerLimit's default), while the bench's own filling
// and clearing of tables on the shared connection keep the default. False
// after telling the benchmark why it could not.
inline bool openReportConnection(benchmark::State& state, const QString& name)
{
    writeProductValue("AnswerLimit", qEnvironmentVariable("ORVANE_BENCH_ANSWER_LIMIT"));
    QString error;
    const bool opened = Database::openConnection(jobDatabaseSettings(), name, &error);
    writeProductValue("AnswerLimit", QString());
    if (!opened)
        state.SkipWithError(qPrintable(error));
    return opened;
}

// Every benchmark that uses a server takes it as its first argument, named
// DBType: 1 MariaDB, 3 PostgreSQL. --benchmark_filter=DBType:1 (or DBType:3)
// runs the benchmarks of one server; a benchmark measured on one server only
// skips under the other's filter.
struct BenchServer {
    QString dbType; // "1" or "3", as the registry's DBType
    QString name;   // "MariaDB" or "PostgreSQL"
};

inline BenchServer benchServer(const benchmark::State& state)
{
    const QString dbType = QString::number(state.range(0));
    return {dbType, dbType == QLatin1String("1") ? QStringLiteral("MariaDB") : QStringLiteral("PostgreSQL")};
}

// The runs of a benchmark measured on both servers: once each, in seconds of
// real time.
inline void onBothServers(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("DBType")->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}

// The run of a benchmark measured on PostgreSQL alone, named as the others.
inline void onPostgreSqlOnly(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("DBType")->Arg(3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}

// The sizes every benchmark runs at (its calls, raw rows or records):
// 100,000 and 1,000,000, or those ORVANE_BENCH_CALLS lists ("100000" runs
// one size, for a profile; "1000,10000" a quick run). Memory growth is
// measured from the first to the last.
inline QList<int> benchSizes()
{
    QList<int> sizes;
    for (const QString& size : qEnvironmentVariable("ORVANE_BENCH_CALLS").split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int calls = size.trimmed().toInt(&ok);
        if (ok && calls > 0)
            sizes.append(calls);
    }
    return sizes.isEmpty() ? QList<int>{100000, 1000000} : sizes;
}

// The runs of a benchmark measured on both servers at each of benchSizes():
// once each, in seconds of real time.
inline void onBothServersAtBothSizes(benchmark::internal::Benchmark* bench)
{
    for (const int64_t dbType : {1, 3}) {
        for (const int rows : benchSizes())
            bench->Args({dbType, rows});
    }
    bench->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}
