#include "bench/BenchApplication.h"
#include "collector/CollectorService.h"
#include "platform/Registry.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/modReg.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace Collector;

// Load run of the collector against the test database servers
// (scripts/testdb.sh): 12 PBXs on 127.0.0.1 each send 10,000 records as
// fast as loopback allows; the run ends when every record is a tblrawdata
// row. ORVANE_BENCH_DBTYPE picks the server ("1" MariaDB, the default, or
// "3" PostgreSQL). Only the rows of sites 901-912 are touched.
namespace {

constexpr int kSites = 12;
constexpr int kRecordsPerSite = 10000;
const QString kSiteList = QStringLiteral("('901','902','903','904','905','906','907','908','909','910','911','912')");

QByteArray records(int site)
{
    QByteArray all;
    for (int i = 0; i < kRecordsPerSite; ++i) {
        all += "12/03 09:" + QByteArray::number(10 + i % 50) + " 00:02:10 T" + QByteArray::number(site)
            + " 2201 01614960000 0 A" + QByteArray::number(i).rightJustified(5, '0') + " ***\n";
    }
    return all;
}

// A PBX that sends all its records at once when the collector connects.
class LoadPbx : public QObject {
public:
    explicit LoadPbx(int site) : m_data(records(site))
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
    int rows = -1;
    int distinct = -1;
};

Counts countRows(const QString& connection)
{
    Recordset rs(connection);
    Counts c;
    if (rs.open("SELECT COUNT(*) AS n, COUNT(DISTINCT Data) AS d FROM tblrawdata WHERE SiteID IN " + kSiteList)) {
        c.rows = rs.field("n").toInt();
        c.distinct = rs.field("d").toInt();
    }
    return c;
}

void BM_CollectorLoad(benchmark::State& state)
{
    ensureBenchApplication();
    BenchRegistry registry;
    QTemporaryDir folder;
    const QString dbType = qEnvironmentVariable("ORVANE_BENCH_DBTYPE", QStringLiteral("1"));
    writeProductValue("DBType", dbType);
    writeProductValue("CommMethod", "1");

    loadDatabaseSettings();
    QString error;
    if (!OpenDatabase(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    Recordset(DbConnection).execute("DELETE FROM tblrawdata WHERE SiteID IN " + kSiteList);

    Counts counts;
    double seconds = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<LoadPbx>> pbxs;
        QList<SiteLink> sites;
        for (int s = 0; s < kSites; ++s) {
            pbxs.push_back(std::make_unique<LoadPbx>(901 + s));
            sites.append({QString::number(901 + s), "127.0.0.1", QString::number(pbxs.back()->port()), "0", {}, {}, {}});
        }
        CollectorService collector(folder.path());
        collector.setSiteReader([sites](const DatabaseSettings&, QString*) { return sites; });
        QElapsedTimer clock;
        clock.start();
        collector.Main();
        QElapsedTimer poll;
        poll.start();
        while (clock.elapsed() < 600000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (poll.elapsed() < 200)
                continue;
            poll.restart();
            counts = countRows(DbConnection);
            if (counts.rows >= kSites * kRecordsPerSite)
                break;
        }
        seconds = clock.elapsed() / 1000.0;
        collector.stop();
        counts = countRows(DbConnection);
    }
    state.counters["records_per_s"] = counts.rows / seconds;
    state.counters["stored"] = counts.rows;
    state.counters["distinct"] = counts.distinct;
    state.counters["sent"] = kSites * kRecordsPerSite;
    Recordset(DbConnection).execute("DELETE FROM tblrawdata WHERE SiteID IN " + kSiteList);
    CloseDatabase();
}

} // namespace

BENCHMARK(BM_CollectorLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
