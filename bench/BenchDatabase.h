#pragma once

#include "shared/Database.h"
#include "shared/modReg.h"

#include <benchmark/benchmark.h>

#include <QString>

// Opens the shared connection to the test server of dbType ("1" MariaDB,
// "3" PostgreSQL) the way the programs do, from the benchmark's registry;
// false after telling the benchmark why it could not.
inline bool openBenchDatabase(benchmark::State& state, const QString& dbType)
{
    writeProductValue("DBType", dbType);
    loadDatabaseSettings();
    QString error;
    if (OpenDatabase(&error))
        return true;
    state.SkipWithError(qPrintable(error));
    return false;
}

// The runs of a benchmark measured on both servers: once each, in seconds of
// real time.
inline void onBothServers(benchmark::internal::Benchmark* bench)
{
    bench->ArgName("DBType")->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}

// The runs of a benchmark measured on both servers at 100,000 and at
// 1,000,000 rows: once each, in seconds of real time.
inline void onBothServersAtBothSizes(benchmark::internal::Benchmark* bench)
{
    for (const int64_t dbType : {1, 3}) {
        for (const int64_t rows : {100000, 1000000})
            bench->Args({dbType, rows});
    }
    bench->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}
