// The preset report run over 100,000 varied calls with every column on and
// providers with countries, against the bare forward-only read of every
// field of the same calls: coloured HTML with computed costs, and CSV with
// stored costs.
#include "bench/BenchApplication.h"
#include "reports/reports/PresetReportRun.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/Recordset.h"
#include "shared/SiteTable.h"
#include "shared/modReg.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int Calls = 100000;
const QStringList Tables = {"tblphonedata", "tblextensions", "tbladdressbook", "tblcosts", "tblcostcount"};

void clean(const QString& connection)
{
    for (const QString& table : Tables)
        Recordset(connection).execute("DELETE FROM " + table);
}

// Inserts generated rows (our own texts, no quotes) in statements of 1,000.
bool insertRows(const QString& table, const QString& columns, const QStringList& rows, QString* error)
{
    for (qsizetype i = 0; i < rows.size(); i += 1000) {
        Recordset rs(DbConnection);
        if (!rs.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES %3").arg(table, columns, rows.mid(i, 1000).join(", ")))) {
            *error = rs.lastError();
            return false;
        }
    }
    return true;
}

QString number(QRandomGenerator& random)
{
    static const char* const starts[] = {"0113", "0161", "07700", "07912", "0800", "0845", "020", "44", "33",
                                         "1",    "351",  "61",    "999",   "2",    "0"};
    QString text = QLatin1String(starts[random.bounded(int(std::size(starts)))]);
    const int length = 3 + random.bounded(11);   // 3 to 13 characters
    while (text.size() < length)
        text += QChar(u'0' + random.bounded(10));
    return text.left(length);
}

bool fill(QString* error)
{
    QRandomGenerator random(22);
    QStringList calls;
    for (int i = 0; i < Calls; ++i) {
        const int extension = 2000 + random.bounded(500);
        const bool internal = random.bounded(10) == 0;
        const QString dest = internal ? QString::number(2000 + random.bounded(500)) : number(random);
        const int seconds = random.bounded(8) == 0 ? 0 : random.bounded(3600);
        calls.append(QStringLiteral("('%1/%2/2024', '%3:%4', '%5:%6:%7', '%8', '00%9', '%8', '%10', %11, 0, 0, 0, "
                                    "%12, 'T%13', '%14', '001')")
                         .arg(1 + random.bounded(28)).arg(1 + random.bounded(12))
                         .arg(random.bounded(24), 2, 10, QChar('0')).arg(random.bounded(60), 2, 10, QChar('0'))
                         .arg(seconds / 3600, 2, 10, QChar('0')).arg(seconds / 60 % 60, 2, 10, QChar('0'))
                         .arg(seconds % 60, 2, 10, QChar('0'))
                         .arg(extension).arg(random.bounded(10)).arg(dest).arg(internal ? 1 : 0)
                         .arg(random.bounded(2)).arg(random.bounded(30)).arg(random.bounded(50) == 0 ? "1234" : ""));
    }
    if (!insertRows("tblphonedata",
                    "Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, Error, Supervision, "
                    "Speedcall, Forward, Trunk, Account, Site",
                    calls, error))
        return false;
    QStringList rows;
    for (int i = 0; i < 500; ++i)
        rows.append(QStringLiteral("('%1', 'Person %1')").arg(2000 + i));
    if (!insertRows("tblextensions", "ExtensionNo, Name", rows, error))
        return false;
    rows.clear();
    for (int i = 0; i < 1000; ++i)
        rows.append(QStringLiteral("('%1', 'Contact %2')").arg(number(random)).arg(i));
    if (!insertRows("tbladdressbook", "Number, Name", rows, error))
        return false;
    rows = {QStringLiteral("('Default', '1.50', '0')")};
    for (int i = 0; i < 299; ++i)
        rows.append(QStringLiteral("('%1', '%2.%3', '%4')").arg(number(random).left(2 + i % 4)).arg(i % 9).arg(i % 100).arg(i));
    if (!insertRows("tblcosts", "Number, Cost, CostID", rows, error))
        return false;
    Recordset ids(DbConnection);
    if (!ids.execute(QStringLiteral("INSERT INTO tblcostcount (DataID, Cost) SELECT %1, '1.23' FROM tblphonedata")
                         .arg(Database::dialect(DbConnection)->server() == SqlDialect::Server::MySql
                                  ? "CAST(ID AS CHAR)" : "CAST(ID AS VARCHAR(20))"))) {
        *error = ids.lastError();
        return false;
    }
    return true;
}

// The bare read: every field of every call, forward only.
double bareRead(qint64* rows)
{
    QElapsedTimer timer;
    timer.start();
    PreparedStatement all(DbConnection);
    all.run("SELECT * FROM tblphonedata");
    QSqlQuery& query = all.query();
    const int columns = query.record().count();
    qint64 bytes = 0;
    *rows = 0;
    while (query.next()) {
        for (int i = 0; i < columns; ++i)
            bytes += query.value(i).toString().size();
        ++*rows;
    }
    benchmark::DoNotOptimize(bytes);
    return timer.nsecsElapsed() / 1e9;
}

PresetReportRequest request(bool csv)
{
    PresetReportRequest r;
    r.reportName = "Bench";
    PresetDefinition d;
    ReportDataFlags& f = d.flags;
    f.Date = f.Time = f.Duration = f.Extension = f.Name = f.NumRings = f.OrigNum = f.DestNum = true;
    f.Forward = f.Trunk = f.Account = f.Area = f.Site = f.Cost = true;
    d.title = "Bench";
    r.definition = d;
    r.output = csv ? ReportOutput::External : ReportOutput::Screen;
    r.settings.Providers = "2";
    r.settings.AreaCode = "1";
    if (!csv) {
        r.settings.V1Reports = "1";
        r.settings.rptTC = "002001118";
        r.settings.rptTHC = "180003000";
        r.settings.rptTDC = "254254170";
        r.settings.rptTBC = "162196091";
    }
    r.user = "Bench";
    r.costCompute = [csv] { return csv ? QStringLiteral("1") : QStringLiteral("0"); };
    return r;
}

// state.range(0) is the DBType: 1 MariaDB, 3 PostgreSQL.
void BM_PresetReport(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString dbType = QString::number(state.range(0));
    const char* server = dbType == "1" ? "MariaDB" : "PostgreSQL";
    writeProductValue("DBType", dbType);
    loadDatabaseSettings();
    QString error;
    if (!OpenDatabase(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    clean(DbConnection);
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
    if (!fill(&error)) {
        state.SkipWithError(qPrintable(error));
        clean(DbConnection);
        CloseDatabase();
        return;
    }
    double worst = 0;
    for (auto _ : state) {
        for (const bool csv : {false, true}) {
            qint64 bareRows = 0;
            const double bare = bareRead(&bareRows);
            QElapsedTimer timer;
            timer.start();
            const PresetReportResult result = PresetReportRun::run(request(csv), DbConnection);
            const double report = timer.nsecsElapsed() / 1e9;
            if (result.outcome != PresetReportResult::Outcome::Done) {
                state.SkipWithError(qPrintable(result.error));
                break;
            }
            const double ratio = report / bare;
            worst = std::max(worst, ratio);
            std::printf("%s %s: %lld rows in %.2f s; bare read of %lld calls %.2f s; ratio %.2f\n", server,
                        csv ? "CSV, stored costs" : "coloured HTML, computed costs", result.rows, report, bareRows,
                        bare, ratio);
            std::fflush(stdout);
        }
    }
    state.counters["ratio"] = worst;
    clean(DbConnection);
    Recordset(DbConnection).execute("DELETE FROM tbllogging WHERE Data = ?", {"Report Run - Bench"});
    if (addedSite)
        sites.remove(1);
    CloseDatabase();
}

BENCHMARK(BM_PresetReport)
    ->ArgName("DBType")
    ->Arg(1)
    ->Arg(3)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
