// The processor's parse of 100,000 Mitel 3300 raw rows of one site, against a
// bare bulk load of the same call records into tblphonedata by the server's
// own client: psql's \copy on PostgreSQL, LOAD DATA LOCAL INFILE on MariaDB.
#include "bench/BenchApplication.h"
#include "bench/BulkLoad.h"
#include "loaders/CallRecord.h"
#include "loaders/processor/ParseLoop.h"
#include "loaders/processor/ParserRegistry.h"
#include "platform/Registry.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SqlDialect.h"
#include "shared/modReg.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const QString BenchSite = QStringLiteral("049");
constexpr int RawRows = 100000;

// Raw rows as the collector stores them: varied lines of every kind.
QByteArray rawRowsCopy()
{
    QByteArray text;
    for (int i = 0; i < RawRows; ++i) {
        const QString time = QStringLiteral("%1:%2").arg(i / 60 % 24, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0'));
        QString line = QStringLiteral("07/24 %1  00:%2:15 %3 ").arg(time).arg(i % 60, 2, 10, QChar('0')).arg(2000 + i % 300);
        if (i % 10 == 0)
            line += QStringLiteral(" 002 T0%1 4411").arg(1234567890 + i);
        else if (i % 50 == 1)
            line += QStringLiteral(" *** 5551234");
        else
            line += QStringLiteral(" 003 %1 01132 IS    %2").arg(5550000 + i).arg(1000 + i % 9000);
        text += copyText(line + "\r\r\n").toUtf8() + '\t' + BenchSite.toUtf8() + "\t2025-07-24 10:00:00\n";
    }
    return text;
}

QByteArray callsCopy(const QString& connection)
{
    Recordset rs(connection);
    rs.open("SELECT * FROM tblphonedata WHERE Site = ? ORDER BY ID", {BenchSite});
    QByteArray text;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList values;
        for (const QString& column : callColumns())
            values.append(copyText(rs.field(column)));
        text += values.join('\t').toUtf8() + '\n';
    }
    return text;
}

void clean(const QString& connection)
{
    Recordset sql(connection);
    sql.execute("DELETE FROM tblrawdata WHERE SiteID = ?", {BenchSite});
    sql.execute("DELETE FROM tblphonedata WHERE Site = ?", {BenchSite});
    sql.execute("DELETE FROM tblbaddata WHERE Data LIKE ?", {"07/24 __:__  00:__:15 2___  *** 5551234"});
}

double seconds(qint64 nanoseconds)
{
    return nanoseconds / 1e9;
}

// state.range(0) is the DBType: 1 MariaDB, 3 PostgreSQL.
void BM_ProcessorAgainstBulkLoad(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir work;
    const QString dbType = QString::number(state.range(0));
    const char* server = dbType == "1" ? "MariaDB" : "PostgreSQL";
    const char* baseline = dbType == "1" ? "LOAD DATA LOCAL INFILE" : "COPY";
    writeProductValue("DBType", dbType);
    loadDatabaseSettings();
    QString error;
    if (!OpenDatabase(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    const std::optional<SqlDialect> dialect = SqlDialect::forType(dbType);
    clean(DbConnection);
    const QString rawFile = work.filePath("raw.copy");
    const QString callsFile = work.filePath("calls.copy");
    writeFile(rawFile, rawRowsCopy());
    QStringList columnNames;
    for (const QString& column : callColumns())
        columnNames.append(dialect->name(column));
    const QString columns = columnNames.join(", ");

    double processorRate = 0;
    double loadRate = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!bulkLoad(dbType, "tblrawdata", "Data, SiteID, Captured", rawFile, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        SiteSettings site;
        site.site = BenchSite;
        site.lostCallsOn = true;
        site.connection = DbConnection;
        const std::unique_ptr<LineParser> parser = ParserRegistry::find("1")->make();
        ParseLoop loop(DbConnection, *parser, site);
        const bool parsed = loop.run();
        const qint64 processorNs = timer.nsecsElapsed();
        if (!parsed) {
            state.SkipWithError(qPrintable(loop.error()));
            break;
        }

        state.PauseTiming();
        const QByteArray calls = callsCopy(DbConnection);
        const int callCount = int(calls.count('\n'));
        writeFile(callsFile, calls);
        Recordset(DbConnection).execute("DELETE FROM tblphonedata WHERE Site = ?", {BenchSite});
        timer.restart();
        if (!bulkLoad(dbType, "tblphonedata", columns, callsFile, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        const double loadSeconds = timer.nsecsElapsed() / 1e9;
        processorRate = RawRows / seconds(processorNs);
        loadRate = callCount / loadSeconds;
        const LoadTimes& t = loop.times();
        std::printf("%s processor: %d raw rows (%d calls, %d rejected) in %.2f s = %.0f rows/s\n", server, RawRows,
                    loop.calls(), loop.rejected(), seconds(processorNs), processorRate);
        std::printf("  fetch %.2f s, parse %.2f s, insert %.2f s, delete %.2f s, commit %.2f s, other %.2f s\n",
                    seconds(t.fetch), seconds(t.parse), seconds(t.insert), seconds(t.remove), seconds(t.commit),
                    seconds(processorNs - t.fetch - t.parse - t.insert - t.remove - t.commit));
        std::printf("%s bare %s: %d call records in %.2f s = %.0f rows/s\n", server, baseline, callCount, loadSeconds,
                    loadRate);
        std::printf("%s processor / %s = %.3f\n", server, baseline, processorRate / loadRate);
        std::fflush(stdout);
        clean(DbConnection);
        state.ResumeTiming();
    }
    state.counters["processor_rows_per_s"] = processorRate;
    state.counters["load_rows_per_s"] = loadRate;
    state.counters["ratio"] = loadRate > 0 ? processorRate / loadRate : 0;
    clean(DbConnection);
    CloseDatabase();
}

BENCHMARK(BM_ProcessorAgainstBulkLoad)
    ->ArgName("DBType")
    ->Arg(1)
    ->Arg(3)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
