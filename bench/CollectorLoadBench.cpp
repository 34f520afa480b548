// The collector under load: 12 PBXs on 127.0.0.1 send the records of
// benchSizes() between them at once, as fast as loopback allows, and each
// run ends when every record is a tblrawdata row. The figure is the records
// stored a second (bound: at least 20,000), three runs a size; a run in
// which a record is missing or stored twice fails the benchmark. Only the
// rows of sites 901-912 are touched.
#include "bench/BenchApplication.h"
#include "bench/BenchDatabase.h"
#include "bench/Figures.h"
#include "collector/CollectorService.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/modReg.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Collector;

namespace {

constexpr int Sites = 12;
constexpr int FirstSite = 901;
constexpr double RecordsPerSecondBound = 20000;
constexpr qint64 RunLimitMs = 600000;
const QString SiteList = QStringLiteral("('901','902','903','904','905','906','907','908','909','910','911','912')");

// A site's records, each different from every other site's.
QByteArray records(int site, int count)
{
    QByteArray all;
    for (int i = 0; i < count; ++i) {
        all += "12/03 09:" + QByteArray::number(10 + i % 50) + " 00:02:10 T" + QByteArray::number(site)
            + " 2201 01614960000 0 A" + QByteArray::number(i).rightJustified(6, '0') + " ***\n";
    }
    return all;
}

// A PBX that sends all its records at once when the collector connects.
class LoadPbx : public QObject {
public:
    LoadPbx(int site, int count)
        : m_data(records(site, count))
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            socket->write(m_data);
            socket->disconnectFromHost();
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QByteArray m_data;
};

struct Counts {
    qint64 rows = -1;
    qint64 distinct = -1;
};

Counts countRows(const QString& connection)
{
    Recordset rs(connection);
    Counts c;
    if (rs.open("SELECT COUNT(*) AS n, COUNT(DISTINCT Data) AS d FROM tblrawdata WHERE SiteID IN " + SiteList)) {
        c.rows = rs.field("n").toLongLong();
        c.distinct = rs.field("d").toLongLong();
    }
    return c;
}

// Prints a few of the rows stored twice and of the rows that are no whole
// record, when a run stored a record other than once.
void printOddRows(const QString& connection)
{
    Recordset twice(connection);
    if (twice.open("SELECT Data, COUNT(*) AS n FROM tblrawdata WHERE SiteID IN " + SiteList
                   + " GROUP BY Data HAVING COUNT(*) > 1")) {
        for (int shown = 0; !twice.eof() && shown < 5; twice.moveNext(), ++shown)
            std::printf("    stored %s times: %s\n", qPrintable(twice.field("n")), qPrintable(twice.field("Data")));
    }
    Recordset partial(connection);
    if (partial.open("SELECT SiteID, Data FROM tblrawdata WHERE SiteID IN " + SiteList + " AND Data NOT LIKE '12/03 09:__ 00:02:10 T9__ 2201 01614960000 0 A______ ***%'")) {
        for (int shown = 0; !partial.eof() && shown < 5; partial.moveNext(), ++shown)
            std::printf("    site %s, not a whole record: \"%s\"\n", qPrintable(partial.field("SiteID")),
                        qPrintable(partial.field("Data")));
    }
    std::fflush(stdout);
}

bool emptySites()
{
    return Recordset(DbConnection).execute("DELETE FROM tblrawdata WHERE SiteID IN " + SiteList);
}

struct LoadRun {
    double seconds = 0;
    Counts counts;
};

// One run: the collector connects to a fresh set of PBXs sending records
// between them, and the time until all of them are rows (or the limit).
LoadRun runOnce(const QString& folder, int records)
{
    std::vector<std::unique_ptr<LoadPbx>> pbxs;
    QList<SiteLink> sites;
    for (int s = 0; s < Sites; ++s) {
        const int count = records / Sites + (s < records % Sites ? 1 : 0);
        pbxs.push_back(std::make_unique<LoadPbx>(FirstSite + s, count));
        sites.append({QString::number(FirstSite + s), "127.0.0.1", QString::number(pbxs.back()->port()), "0", {}, {}, {}});
    }
    CollectorService collector(folder);
    collector.setSiteReader([sites](const DatabaseSettings&, QString*) { return sites; });
    LoadRun run;
    QElapsedTimer clock;
    clock.start();
    collector.Main();
    QElapsedTimer poll;
    poll.start();
    while (clock.elapsed() < RunLimitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (poll.elapsed() < 200)
            continue;
        poll.restart();
        if (countRows(DbConnection).rows >= records)
            break;
    }
    run.seconds = clock.nsecsElapsed() / 1e9;
    collector.stop();
    run.counts = countRows(DbConnection);
    if (run.counts.rows != records || run.counts.distinct != records)
        printOddRows(DbConnection);
    return run;
}

// state.range(0) is the DBType.
void BM_CollectorLoad(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir folder;
    const BenchServer server = benchServer(state);
    writeProductValue("CommMethod", "1");
    if (!openBenchDatabase(state, server.dbType))
        return;
    emptySites();
    for (auto _ : state) {
        for (const int records : benchSizes()) {
            const QString what = QStringLiteral("%1 collector, %2 records from %3 PBXs").arg(server.name).arg(records).arg(Sites);
            QList<double> rates;
            for (int run = 0; run < Figures::Runs; ++run) {
                const LoadRun measured = runOnce(folder.path(), records);
                emptySites();
                std::printf("%s, run %d: %lld rows (%lld distinct) in %.2f s = %.0f records/s\n", qPrintable(what),
                            run + 1, measured.counts.rows, measured.counts.distinct, measured.seconds,
                            measured.counts.rows / measured.seconds);
                std::fflush(stdout);
                if (measured.counts.rows != records || measured.counts.distinct != records) {
                    state.SkipWithError(qPrintable(QStringLiteral("%1: %2 rows, %3 distinct, of %4 records sent")
                                                       .arg(what)
                                                       .arg(measured.counts.rows)
                                                       .arg(measured.counts.distinct)
                                                       .arg(records)));
                    break;
                }
                rates.append(records / measured.seconds);
            }
            if (state.error_occurred())
                break;
            Figures::report(what + QStringLiteral(": records stored a second"), rates,
                            Figures::atLeast(RecordsPerSecondBound));
        }
    }
    emptySites();
    CloseDatabase();
}

BENCHMARK(BM_CollectorLoad)->Apply(onBothServers);

} // namespace
