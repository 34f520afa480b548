// The restore of a backup of 100,000 and 1,000,000 call records into the
// emptied tblphonedata, against reloading the server's own dump of the same
// rows with the server's own client (pg_dump / psql, mariadb-dump / mariadb),
// on the same server: rows/s of each, their ratio (bound >= 0.25), and the
// restore's peak memory (bounds: at 1M no more than 1.5x its figure at 100k,
// and under 150 MB). tblphonedata is emptied before and after the run.
#include "bench/BenchApplication.h"
#include "bench/BenchServers.h"
#include "bench/PeakMemory.h"
#include "reports/backup/BackupWriter.h"
#include "reports/backup/Restore.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/modReg.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

constexpr double RatioBound = 0.25;
constexpr double GrowthBound = 1.5;
constexpr double MemoryBoundMb = 150;

// Writes the calls in the tab-separated text form the bulk load reads, a
// block at a time.
bool writeCallsCopy(const QString& path, int calls)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    for (int i = 0; i < calls; ++i) {
        const QStringList values = {
            QStringLiteral("%1/07/2025").arg(1 + i % 28, 2, 10, QChar('0')),
            QStringLiteral("%1:%2").arg(i / 60 % 24, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')),
            QStringLiteral("00:%1:%2").arg(i % 60, 2, 10, QChar('0')).arg(i % 59, 2, 10, QChar('0')),
            QString::number(2000 + i % 300), QStringLiteral("003"), QString::number(5550000 + i),
            i % 7 == 0 ? QStringLiteral("O'Neill's desk") : QStringLiteral("0113%1").arg(4960000 + i),
            QString::number(i % 2), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"),
            QStringLiteral("0"), QStringLiteral("T0%1").arg(i % 9), QString(), QStringLiteral("048")};
        QStringList fields;
        for (const QString& value : values)
            fields.append(copyText(value));
        block += fields.join('\t').toUtf8() + '\n';
        if (block.size() > (1 << 20) || i == calls - 1) {
            if (file.write(block) != block.size())
                return false;
            block.clear();
        }
    }
    return true;
}

qint64 callCount()
{
    Recordset rs(DbConnection);
    return rs.open("SELECT COUNT(*) FROM tblphonedata") ? rs.field(0).toLongLong() : -1;
}

bool emptyCalls()
{
    return Recordset(DbConnection).execute("DELETE FROM tblphonedata");
}

double rate(qint64 rows, qint64 nanoseconds)
{
    return nanoseconds > 0 ? rows / (nanoseconds / 1e9) : 0;
}

// The restore's peak memory per server and size, for the growth figure.
std::map<std::pair<QString, int>, double>& peaks()
{
    static std::map<std::pair<QString, int>, double> measured;
    return measured;
}

// state.range(0) is the DBType (1 MariaDB, 3 PostgreSQL), state.range(1) the calls.
void BM_RestoreAgainstReload(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir work;
    const QString dbType = QString::number(state.range(0));
    const int calls = int(state.range(1));
    const bool maria = dbType == "1";
    const char* server = maria ? "MariaDB" : "PostgreSQL";
    const char* reloadTool = maria ? "mariadb" : "psql";
    writeProductValue("DBType", dbType);
    loadDatabaseSettings();
    QString error;
    if (!OpenDatabase(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const SqlDialect dialect = *SqlDialect::forType(dbType);
    QStringList columns;
    for (const QString& column : Backup::table("tblphonedata")->columns)
        columns.append(dialect.name(column));
    const QString copyFile = work.filePath("calls.copy");
    const QString backupFile = work.filePath("calls.ovb");
    const QString dumpFile = work.filePath("calls.sql");
    const QStringList client = serverClientArguments(dbType);
    const QStringList dumpArguments = maria
        ? client + QStringList{"--no-create-info", "--skip-triggers", "ORVANE", "tblphonedata"}
        : client + QStringList{"--data-only", "-t", "tblphonedata", "orvane"};
    const QStringList reloadArguments = maria ? client + QStringList{"ORVANE"}
                                              : client + QStringList{"-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", "orvane"};

    double ratio = 0;
    double peak = 0;
    for (auto _ : state) {
        if (!writeCallsCopy(copyFile, calls) || !emptyCalls()
            || !bulkLoad(dbType, "tblphonedata", columns.join(", "), copyFile, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        const Backup::Outcome backup = Backup::writeBackup(backupFile, {true, false, false}, DbConnection);
        if (!backup.written || !runServerClient(dbType, maria ? "mariadb-dump" : "pg_dump", dumpArguments, {},
                                                dumpFile, &error)) {
            state.SkipWithError(qPrintable(backup.written ? error : backup.error));
            break;
        }

        emptyCalls();
        PeakMemory::reset();
        QElapsedTimer timer;
        timer.start();
        const Backup::RestoreSummary restored = Backup::restore(backupFile, {true, false, false}, DbConnection);
        const qint64 restoreNs = timer.nsecsElapsed();
        peak = PeakMemory::megabytes();
        const qint64 restoredRows = callCount();
        emptyCalls();
        timer.restart();
        const bool reloaded = runServerClient(dbType, reloadTool, reloadArguments, dumpFile, {}, &error);
        const qint64 reloadNs = timer.nsecsElapsed();
        const qint64 reloadedRows = callCount();
        if (!restored.clean() || !reloaded) {
            state.SkipWithError(qPrintable(reloaded ? restored.reasons.join("; ") + restored.error : error));
            break;
        }
        ratio = rate(restoredRows, restoreNs) / rate(reloadedRows, reloadNs);
        std::printf("%s restore of %d calls: %lld rows in %.2f s = %.0f rows/s; %s reload: %lld rows in %.2f s = "
                    "%.0f rows/s; ratio %.3f (bound >= %.2f) %s\n",
                    server, calls, restoredRows, restoreNs / 1e9, rate(restoredRows, restoreNs), reloadTool,
                    reloadedRows, reloadNs / 1e9, rate(reloadedRows, reloadNs), ratio, RatioBound,
                    ratio >= RatioBound ? "met" : "NOT MET");
        std::printf("%s restore of %d calls: peak memory %.1f MB (bound < %.0f MB) %s\n", server, calls, peak,
                    MemoryBoundMb, peak < MemoryBoundMb ? "met" : "NOT MET");
        peaks()[{dbType, calls}] = peak;
        const auto smaller = peaks().find({dbType, 100000});
        if (calls == 1000000 && smaller != peaks().end() && smaller->second > 0) {
            const double growth = peak / smaller->second;
            std::printf("%s restore peak memory at 1M / at 100k: %.2f (bound <= %.1f) %s\n", server, growth,
                        GrowthBound, growth <= GrowthBound ? "met" : "NOT MET");
        }
        std::fflush(stdout);
    }
    state.counters["restore_ratio"] = ratio;
    state.counters["restore_peak_mb"] = peak;
    emptyCalls();
    CloseDatabase();
}

BENCHMARK(BM_RestoreAgainstReload)
    ->ArgNames({"DBType", "calls"})
    ->Args({1, 100000})
    ->Args({1, 1000000})
    ->Args({3, 100000})
    ->Args({3, 1000000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
