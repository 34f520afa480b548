// The Compute Costs job on PostgreSQL: the answered external calls of
// benchSizes() with varied numbers and durations, a tariff of 1,000 prefixes. Timed from the
// tariff load to the commit, against the bare baseline in the same run: the
// job's SELECT read to its end through the same connection layer, plus a
// psql \copy of its result rows into an empty table of
// tblcostcount's columns. Prints both, their ratio (baseline / job; bound
// >= 0.25) and the share of the job spent in memory (lookups, costs and
// texts); each Figures::Runs times.
#include "bench/BenchApplication.h"
#include "bench/BenchDatabase.h"
#include "bench/BulkLoad.h"
#include "bench/Figures.h"
#include "reports/costing/ComputeCosts.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"
#include "shared/modReg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Reports;

namespace {

const QString BenchSite = QStringLiteral("B20");
constexpr int Prefixes = 1000;
const QString BaselineTable = QStringLiteral("bench_costcount");
constexpr double RatioBound = 0.25;

// A small fixed generator, so every run costs the same calls.
struct Numbers {
    quint64 state = 20250101;
    quint32 next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(state >> 33);
    }
};

// 900 four-digit prefixes 0100..0999 and 100 six-digit mobile ones.
QStringList tariffPrefixes()
{
    QStringList prefixes;
    for (int i = 100; i < 1000; ++i)
        prefixes << QStringLiteral("0%1").arg(i);
    for (int i = 0; i < Prefixes - 900; ++i)
        prefixes << QStringLiteral("077%1").arg(i, 3, 10, QChar('0'));
    return prefixes;
}

QByteArray callsCopy(int calls)
{
    Numbers random;
    QByteArray text;
    for (int i = 0; i < calls; ++i) {
        const quint32 kind = random.next() % 10;
        QString number;
        if (kind < 6) // a national number under a four-digit prefix
            number = QStringLiteral("0%1%2").arg(100 + random.next() % 900).arg(random.next() % 1000000, 6, 10, QChar('0'));
        else if (kind < 8) // a mobile number, often under a six-digit prefix
            number = QStringLiteral("077%1").arg(random.next() % 100000000, 8, 10, QChar('0'));
        else if (kind < 9) // international: the standard rate
            number = QStringLiteral("00%1").arg(random.next() % 1000000000);
        else // short service numbers
            number = QString::number(100 + random.next() % 900);
        const QString duration = QStringLiteral("%1:%2:%3")
                                     .arg(random.next() % 3, 2, 10, QChar('0'))
                                     .arg(random.next() % 60, 2, 10, QChar('0'))
                                     .arg(1 + random.next() % 59, 2, 10, QChar('0'));
        text += QStringLiteral("01/02/2025\t10:00\t%1\t2001\t%2\t0\t%3\n").arg(duration, number, BenchSite).toUtf8();
    }
    return text;
}

// tblcostcount's rows in the COPY text form.
QByteArray costsCopy(const QString& connection)
{
    PreparedStatement query(connection);
    QByteArray text;
    if (!query.run(QStringLiteral("SELECT DataID, Cost FROM tblcostcount")))
        return text;
    while (query.query().next())
        text += (query.query().value(0).toString() + '\t' + query.query().value(1).toString() + '\n').toUtf8();
    return text;
}

double seconds(qint64 nanoseconds)
{
    return nanoseconds / 1e9;
}

// One run: the job, then the bare baseline; the baseline's time over the
// job's, or 0 with *error set.
double runOnce(const QString& dbType, const QString& work, int run, QString* error)
{
    QElapsedTimer timer;
    timer.start();
    const ComputeCostsResult result = computeCostsOn(DbConnection, QStringLiteral("S"));
    const qint64 jobNs = timer.nsecsElapsed();
    if (!result.ok) {
        *error = result.error;
        return 0;
    }

    const QString costsFile = QDir(work).filePath("costs.copy");
    writeFile(costsFile, costsCopy(DbConnection));
    if (!adminStatement(dbType,
                        QStringLiteral("CREATE TABLE %1 (ID SERIAL, DataID varchar(255) NOT NULL, Cost "
                                       "varchar(255) NOT NULL, PRIMARY KEY (ID))")
                            .arg(BaselineTable),
                        error))
        return 0;

    timer.restart();
    PreparedStatement read(DbConnection);
    read.run("SELECT ID, Duration, DestNum FROM tblphonedata WHERE Internal = ?", {0});
    int readRows = 0;
    while (read.query().next()) {
        benchmark::DoNotOptimize(read.query().value(0).toString());
        benchmark::DoNotOptimize(read.query().value(1).toString());
        benchmark::DoNotOptimize(read.query().value(2).toString());
        ++readRows;
    }
    const qint64 readNs = timer.nsecsElapsed();
    timer.restart();
    const bool copied = bulkLoad(dbType, BaselineTable, "DataID, Cost", costsFile, error);
    const qint64 copyNs = timer.nsecsElapsed();
    QString ignored;
    adminStatement(dbType, "DROP TABLE IF EXISTS " + BaselineTable, &ignored);
    if (!copied)
        return 0;
    const qint64 baselineNs = readNs + copyNs;
    const double ratio = double(baselineNs) / double(jobNs);
    std::printf("PostgreSQL Compute Costs, run %d: %d rows of %d calls (tariff of %d prefixes) in %.3f s, "
                "%.3f s of it in memory (lookups, costs, texts); bare baseline: SELECT read %.3f s + "
                "\\copy %.3f s = %.3f s; baseline / Compute Costs %.3f\n",
                run + 1, result.rows, readRows, Prefixes + 1, seconds(jobNs), seconds(result.inMemoryNanoseconds),
                seconds(readNs), seconds(copyNs), seconds(baselineNs), ratio);
    std::fflush(stdout);
    return ratio;
}

// state.range(0) is the DBType: PostgreSQL alone.
void BM_ComputeCostsAgainstBareReadAndCopy(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir work;
    const QString dbType = benchServer(state).dbType;
    if (!openBenchDatabase(state, dbType))
        return;
    QString error;
    Recordset sql(DbConnection);
    // The tariff found is put back at the end.
    QList<QStringList> savedTariff;
    sql.open("SELECT Number, Cost, CostID FROM tblcosts");
    for (; !sql.eof(); sql.moveNext())
        savedTariff.append({sql.field("Number"), sql.field("Cost"), sql.field("CostID")});
    auto clean = [&] {
        Recordset(DbConnection).execute("DELETE FROM tblphonedata WHERE Site = ?", {BenchSite});
        Recordset(DbConnection).execute("DELETE FROM tblcostcount");
        QString ignored;
        adminStatement(dbType, "DROP TABLE IF EXISTS " + BaselineTable, &ignored);
    };
    clean();
    sql.execute("DELETE FROM tblcosts");
    Numbers random;
    PreparedStatement insertRate(DbConnection);
    insertRate.prepare("INSERT INTO tblcosts (Number, Cost, CostID) VALUES (?, ?, '99')");
    for (const QString& prefix : tariffPrefixes())
        insertRate.execute({prefix, QStringLiteral("%1.%2").arg(random.next() % 20).arg(random.next() % 100, 2, 10, QChar('0'))});
    insertRate.execute({QStringLiteral("Default"), QStringLiteral("1.50")});
    const QString callsFile = work.filePath("calls.copy");
    for (auto _ : state) {
        for (const int calls : benchSizes()) {
            clean();
            writeFile(callsFile, callsCopy(calls));
            if (!bulkLoad(dbType, "tblphonedata", "Date, Time, Duration, Extension, DestNum, Internal, Site", callsFile,
                          &error)) {
                state.SkipWithError(qPrintable(error));
                break;
            }
            QList<double> ratios;
            for (int run = 0; run < Figures::Runs; ++run) {
                const double ratio = runOnce(dbType, work.path(), run, &error);
                if (ratio <= 0) {
                    state.SkipWithError(qPrintable(error));
                    break;
                }
                ratios.append(ratio);
            }
            if (state.error_occurred())
                break;
            Figures::report(QStringLiteral("PostgreSQL Compute Costs, %1 calls: bare baseline / job").arg(calls), ratios,
                            Figures::atLeast(RatioBound));
        }
    }
    clean();
    sql.execute("DELETE FROM tblcosts");
    for (const QStringList& row : savedTariff)
        sql.execute("INSERT INTO tblcosts (Number, Cost, CostID) VALUES (?, ?, ?)", {row[0], row[1], row[2]});
    CloseDatabase();
}

BENCHMARK(BM_ComputeCostsAgainstBareReadAndCopy)->Apply(onPostgreSqlOnly);

} // namespace
