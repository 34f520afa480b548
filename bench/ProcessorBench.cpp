// The processor's parse of 100,000 and of 1,000,000 Mitel 3300 raw rows of
// one site, against a bare bulk load of the same call records into
// tblphonedata by the server's own client: psql's \copy on PostgreSQL, LOAD
// DATA LOCAL INFILE on MariaDB: their ratio (bound >= 0.4), and the
// processor's peak memory (bounds: under 150 MB, and at 1M no more than
// 1.5x its figure at 100k); each Figures::Runs times.
#include "bench/BenchApplication.h"
#include "bench/BenchDatabase.h"
#include "bench/BulkLoad.h"
#include "bench/Figures.h"
#include "bench/PeakMemory.h"
#include "loaders/CallRecord.h"
#include "loaders/processor/ParseLoop.h"
#include "loaders/processor/ParserRegistry.h"
#include "platform/Registry.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/RowReader.h"
#include "shared/SqlDialect.h"
#include "shared/modReg.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace Loaders;
using namespace Processor;

namespace {

const QString BenchSite = QStringLiteral("049");

constexpr double RatioBound = 0.4;

// The processor's peak memory over its runs at the first size, per server, for the growth to the last.
std::map<QString, QList<double>>& firstPeaks()
{
    static std::map<QString, QList<double>> peaks;
    return peaks;
}

// Appends text to file once it holds a good piece, and at the end.
bool writePiece(QFile& file, QByteArray& text, bool last)
{
    // Text below 1 << 20 bytes (1 MiB) keeps growing in memory unless this is the last piece, so
    // the file is written about once a mebibyte and once at the end; on the last call even an
    // empty buffer is written, which succeeds.
    if (text.size() < (1 << 20) && !last)
        return true;
    // A short write counts as a failure; the buffer is cleared either way, so the caller must stop
    // on false.
    const bool written = file.write(text) == text.size();
    text.clear();
    return written;
}

// Raw rows as the collector stores them: varied lines of every kind.
bool writeRawRowsCopy(const QString& path, int rawRows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    for (int i = 0; i < rawRows; ++i) {
        // The hour is i / 60 % 24 and the minute i % 60, both zero-padded to two digits; for
        // example i = 125 gives "02:05".
        const QString time = QStringLiteral("%1:%2").arg(i / 60 % 24, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0'));
        // The duration's minutes reuse i % 60 and the extension runs through 2000 to 2299; i = 125
        // gives "07/24 02:05  00:05:15 2125 ".
        QString line = QStringLiteral("07/24 %1  00:%2:15 %3 ").arg(time).arg(i % 60, 2, 10, QChar('0')).arg(2000 + i % 300);
        // Every tenth row (i % 10 == 0) takes the T0 form, rows with i % 50 == 1 the "***" form,
        // and the rest the 003 form. The two tests never hold for the same i, because i % 50 == 1
        // means i % 10 == 1.
        if (i % 10 == 0)
            line += QStringLiteral(" 002 T0%1 4411").arg(1234567890 + i);
        else if (i % 50 == 1)
            line += QStringLiteral(" *** 5551234");
        else
            line += QStringLiteral(" 003 %1 01132 IS    %2").arg(5550000 + i).arg(1000 + i % 9000);
        // Each row is copyText of the line with its "\r\r\n" ending, then a tab, the site and a
        // fixed capture time. These are the three columns the bulk load names: Data, SiteID and
        // Captured.
        text += copyText(line + "\r\r\n").toUtf8() + '\t' + BenchSite.toUtf8() + "\t2025-07-24 10:00:00\n";
        // The last row flushes the rest of the buffer; with rawRows 0 the loop never runs, the
        // file stays empty and the result is true.
        if (!writePiece(file, text, i == rawRows - 1))
            return false;
    }
    return true;
}

// The calls the processor stored, in the bulk load's form; the number written.
int writeCallsCopy(const QString& connection, const QStringList& columns, const QString& path)
{
    QFile file(path);
    RowReader rows(connection);
    // Only this site's calls are read, in the column order given, which is the same order the bulk
    // load later names.
    if (!file.open(QIODevice::WriteOnly) || !rows.open({columns, "tblphonedata", "Site = ?", {BenchSite}, {"ID"}}))
        return -1;
    QByteArray text;
    int count = 0;
    while (rows.next()) {
        QStringList values;
        for (int i = 0; i < rows.columnCount(); ++i)
            values.append(rows.isNull(i) ? QStringLiteral("\\N") : copyText(rows.string(i)));
        text += values.join('\t').toUtf8() + '\n';
        ++count;
        if (!writePiece(file, text, false))
            return -1;
    }
    // The result is -1 when opening, a write or the reader fails; otherwise it is the count after
    // the last piece is flushed, which may be 0.
    return !rows.failed() && writePiece(file, text, true) ? count : -1;
}

// Removes this bench's raw rows and calls by site, and the bad-data rows whose Data has the shape
// of the "***" rows, with _ matching each varying digit.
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

// state.range(0) is the DBType: 1 MariaDB, 3 PostgreSQL; state.range(1) the raw rows.
void BM_ProcessorAgainstBulkLoad(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir work;
    // Any DBType other than "1" is labelled PostgreSQL and COPY.
    const QString dbType = QString::number(state.range(0));
    const char* server = dbType == "1" ? "MariaDB" : "PostgreSQL";
    const char* baseline = dbType == "1" ? "LOAD DATA LOCAL INFILE" : "COPY";
    if (!openBenchDatabase(state, dbType))
        return;
    QString error;
    const std::optional<SqlDialect> dialect = SqlDialect::forType(dbType);
    clean(DbConnection);
    const QString rawFile = work.filePath("raw.copy");
    const QString callsFile = work.filePath("calls.copy");
    const int rawRows = int(state.range(1));
    // The raw file is written once, before the measured loop, so every run loads the same rows.
    if (!writeRawRowsCopy(rawFile, rawRows)) {
        state.SkipWithError("the raw rows file cannot be written");
        return;
    }
    QStringList columnNames;
    // The names go through the dialect and are used both for the read-back and for the bulk load,
    // so the file's columns and the load's columns line up.
    for (const QString& column : callColumns())
        columnNames.append(dialect->name(column));
    const QString columns = columnNames.join(", ");

    const QString what = QStringLiteral("%1 processor").arg(server);
    for (auto _ : state) {
        QList<double> ratios;
        QList<double> peaks;
        for (int run = 0; run < Figures::Runs; ++run) {
            // Before each timed parse the raw rows are bulk loaded and analysed and the calls
            // table settled, so every run starts from the same state.
            if (!bulkLoad(dbType, "tblrawdata", "Data, SiteID, Captured", rawFile, &error)
                || !analyzeTable(dbType, "tblrawdata", &error) || !settleTable(dbType, "tblphonedata", &error)) {
                state.SkipWithError(qPrintable(error));
                break;
            }
            // Peak memory is reset right before the timer starts, so it covers only the parse.
            PeakMemory::reset();
            QElapsedTimer timer;
            timer.start();
            SiteSettings site;
            site.site = BenchSite;
            site.lostCallsOn = true;
            site.connection = DbConnection;
            const std::unique_ptr<LineParser> parser = ParserRegistry::find("1")->make();
            ParseLoop loop(DbConnection, *parser, site);
            const bool parsed = loop.run();
            // The processor's time is taken before the read-back, so writing the calls file is not
            // counted.
            const qint64 processorNs = timer.nsecsElapsed();
            const double peak = PeakMemory::megabytes();
            if (!parsed) {
                state.SkipWithError(qPrintable(loop.error()));
                break;
            }

            // The bare load's input is the calls the processor itself just stored, so both sides
            // handle the same records.
            const int callCount = writeCallsCopy(DbConnection, columnNames, callsFile);
            // The calls are deleted and both tables settled, so the bulk load goes into a table
            // emptied like the processor's.
            Recordset(DbConnection).execute("DELETE FROM tblphonedata WHERE Site = ?", {BenchSite});
            if (!settleTable(dbType, "tblrawdata", &error) || !settleTable(dbType, "tblphonedata", &error)) {
                state.SkipWithError(qPrintable(error));
                break;
            }
            timer.restart();
            if (!bulkLoad(dbType, "tblphonedata", columns, callsFile, &error)) {
                state.SkipWithError(qPrintable(error));
                break;
            }
            const double loadSeconds = timer.nsecsElapsed() / 1e9;
            // The processor's rate is per raw row and the load's per call. For example, 100,000
            // raw rows in 2 s (50,000/s) against 80,000 calls in 0.5 s (160,000/s) gives a ratio
            // of 0.3125, below RatioBound.
            const double processorRate = rawRows / seconds(processorNs);
            const double loadRate = callCount / loadSeconds;
            ratios.append(processorRate / loadRate);
            peaks.append(peak);
            const LoadTimes& t = loop.times();
            std::printf("%s, run %d: %d raw rows (%d calls, %d rejected) in %.2f s = %.0f rows/s; bare %s: %d call "
                        "records in %.2f s = %.0f rows/s; ratio %.3f; peak memory %.1f MB\n",
                        qPrintable(what), run + 1, rawRows, loop.calls(), loop.rejected(), seconds(processorNs),
                        processorRate, baseline, callCount, loadSeconds, loadRate, ratios.last(), peak);
            // "other" is the processor's time left after the five phases the loop reports.
            std::printf("  fetch %.2f s, parse %.2f s, insert %.2f s, delete %.2f s, commit %.2f s, other %.2f s\n",
                        seconds(t.fetch), seconds(t.parse), seconds(t.insert), seconds(t.remove), seconds(t.commit),
                        seconds(processorNs - t.fetch - t.parse - t.insert - t.remove - t.commit));
            std::fflush(stdout);
            // Cleaning after each run keeps the next run's bulk load of raw rows from adding to
            // what this run left.
            clean(DbConnection);
        }
        if (state.error_occurred())
            break;
        Figures::report(QStringLiteral("%1, %2 raw rows: rows/s / bare %3's").arg(what).arg(rawRows).arg(baseline),
                        ratios, Figures::atLeast(RatioBound));
        PeakMemory::report(what, rawRows, peaks);
        const QList<int> sizes = benchSizes();
        // Growth is reported only when the first size ran earlier in this process on the same
        // server; a last-size run on its own finds no entry and reports none.
        if (rawRows == sizes.first())
            firstPeaks()[dbType] = peaks;
        else if (rawRows == sizes.last() && firstPeaks().count(dbType))
            PeakMemory::reportGrowth(what, sizes.first(), firstPeaks()[dbType], rawRows, peaks);
    }
    clean(DbConnection);
    CloseDatabase();
}

// The argument names follow range(0) and range(1) as read above.
BENCHMARK(BM_ProcessorAgainstBulkLoad)
    ->ArgNames({"DBType", "RawRows"})
    ->Apply(onBothServersAtBothSizes);

} // namespace
