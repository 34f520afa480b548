/*
 * Runs CollectorService end to end against each server type. FakePbx objects play PBXs the
 * collector connects to, or a client of its listen port, and each test waits until tblrawdata
 * holds the expected rows. The tests cover storage per site with line endings, spooling while the
 * database is down and replay after a restart, and storing of partial records on SIGTERM and on
 * stop. They also cover reading tblsite in ID order. SetUp opens and cleans the shared database,
 * and TearDown stops the rig, resets any fixed Clock and cleans again.
 */
#include "collector/CollectorService.h"
#include "collector/SiteLinks.h"
#include "platform/Clock.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/EventWait.h"
#include "support/CollectorRig.h"
#include "support/FakePbx.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Collector;

namespace {

// Rows of this file carry these sites, or data led by the marker (the
// listener stores as "001", which other tests use too).
const QString SiteA = QStringLiteral("007");
const QString SiteB = QStringLiteral("009");
const QString Marker = QStringLiteral("H7L ");
// Covers sites 007 and 009, sites 961 to 972 of the stop test, and the listener's marker rows.
const QString Mine = QStringLiteral("SiteID IN ('007', '009') OR SiteID BETWEEN '961' AND '972' OR Data LIKE 'H7L %'");

class CollectorDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        m_rig.configure(m_reg);
        clean();
    }

    void TearDown() override
    {
        m_rig.stop();
        Clock::reset();
        if (!DbConnection.isEmpty())
            clean();
        CloseDatabase();
    }

    void clean() { Recordset(DbConnection).execute("DELETE FROM tblrawdata WHERE " + Mine); }

    // Data of this file's rows of a site ("" for the listener's), in the order stored.
    QStringList rows(const QString& siteId) const
    {
        Recordset rs(DbConnection);
        // An empty siteId selects marker rows instead of a site.
        const QString where = siteId.isEmpty() ? QStringLiteral("Data LIKE 'H7L %'") : QStringLiteral("SiteID = ?");
        EXPECT_TRUE(rs.open("SELECT Data, SiteID FROM tblrawdata WHERE " + where + " ORDER BY ID",
                            siteId.isEmpty() ? QVariantList{} : QVariantList{siteId}))
            << rs.lastError().toStdString();
        QStringList data;
        for (; !rs.eof(); rs.moveNext()) {
            if (siteId.isEmpty()) {
                // Every listener row must be stored under site "001".
                EXPECT_EQ(rs.field("SiteID"), "001");
            }
            data << rs.field("Data");
        }
        return data;
    }

    bool waitForRows(const QString& siteId, qsizetype n) const
    {
        // Repeats the query until at least n rows exist or waitUntil gives up.
        return waitUntil([&] { return rows(siteId).size() >= n; });
    }

    // The site connects to the fake PBX's local port.
    static SiteLink site(const QString& id, const FakePbx& pbx) { return CollectorRig::site(id, pbx.port()); }

    TempRegistry m_reg;
    // The rig's string is a login prompt and the collector's reply to it. The reply must never
    // reach the log.
    CollectorRig m_rig{"LOGIN?,h7secret\r\n"};
};

TEST_P(CollectorDb, SitesAndListenerStoreEveryRecordOnceWithItsSite)
{
    FakePbx pbxA, pbxB, listenerPbx;
    ASSERT_TRUE(pbxA.listen());
    ASSERT_TRUE(pbxB.listen());
    m_rig.start({site(SiteA, pbxA), site(SiteB, pbxB)});
    ASSERT_TRUE(pbxA.waitForConnection());
    ASSERT_TRUE(pbxB.waitForConnection());
    ASSERT_TRUE(listenerPbx.connectTo(m_rig.listenPort()));

    pbxA.send({"LOGIN?"});
    ASSERT_TRUE(pbxA.waitForReceived("h7secret"));
    // Records arrive split across sends, so the collector must join the pieces at each newline. A4
    // holds quotes, a backslash and a semicolon that must be stored literally.
    pbxA.send({"A1 0800 ext201 00:01:05", "\nA2 0801", " ext202 00:00:09\nA3 0802 ext203\nA4 '\"quoted\"' \\ ; 'x'\n"});
    // Each "\n" is stored as "\r\n", so a record already ending "\r\n" becomes "\r\r\n". The
    // Latin-1 bytes are stored as é.
    pbxB.send({"B1 first\r\nB2 second\n", "B3 \xe9t\xe9\n"});
    // The second marker record is split in the middle of a word.
    listenerPbx.send({(Marker + "one\n" + Marker + "tw").toLatin1(), "o\n"});

    ASSERT_TRUE(waitForRows(SiteA, 4));
    ASSERT_TRUE(waitForRows(SiteB, 3));
    ASSERT_TRUE(waitForRows({}, 2));
    EXPECT_EQ(rows(SiteA), (QStringList{"A1 0800 ext201 00:01:05\r\n", "A2 0801 ext202 00:00:09\r\n", "A3 0802 ext203\r\n", "A4 '\"quoted\"' \\ ; 'x'\r\n"}));
    EXPECT_EQ(rows(SiteB), (QStringList{"B1 first\r\r\n", "B2 second\r\n", QString::fromUtf8("B3 \u00e9t\u00e9\r\n")}));
    EXPECT_EQ(rows({}), (QStringList{Marker + "one\r\n", Marker + "two\r\n"}));

    // The prompt's reply and the password never reach the debug log.
    m_rig.collector()->stop();
    QFile log(m_rig.folder() + "/DebugLogging.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The log line is "Adding " plus the stored record plus "\r\n".
    EXPECT_TRUE(text.contains("Adding A1 0800 ext201 00:01:05\r\n\r\n"));
    EXPECT_TRUE(text.contains("Data Added!\r\n"));
    EXPECT_FALSE(text.contains("h7secret"));
    EXPECT_FALSE(text.contains(TestDatabase::fixtureValue("DefaultSQLPass").toLatin1()));
}

TEST_P(CollectorDb, OutageAndRestartLoseAndDuplicateNothing)
{
    // Shared with the collector, which may outlive this body when an assertion ends it.
    const auto down = std::make_shared<bool>(false);
    const QString connection = ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER",
                                                            TestDatabase::fixtureValue("DefaultSQLPass"));
    // While *down is set the opener fails, standing for an outage without touching the server.
    const RawStore::Opener opener = [down, connection](const QString& name, QString* error) {
        if (*down) {
            *error = "The database does not answer.";
            return false;
        }
        return Database::openConnection(connection, name, error);
    };
    FakePbx pbx;
    ASSERT_TRUE(pbx.listen());
    CollectorService& collector = m_rig.start({site(SiteA, pbx)}, opener);
    ASSERT_TRUE(pbx.waitForConnection());

    pbx.send({"R1\nR2\n"});
    ASSERT_TRUE(waitForRows(SiteA, 2));

    // The server goes away under an open connection.
    *down = true;
    // Closing the open connection forces the next store to go through the opener.
    Database::closeConnection(collector.store().connectionName());
    const QDateTime duringOutage(QDate(2024, 2, 29), QTime(23, 59, 58));
    // A fixed clock gives the spooled rows a known capture time.
    Clock::setFixed(duringOutage);
    pbx.send({"R3\nR", "4\n", "R5\n"});
    // R3, R4 (which was split across two sends) and R5 all wait in the spool.
    ASSERT_TRUE(waitUntil([&] { return collector.store().spool().readAll().value_or(QList<CapturedRecord>{}).size() == 3; }));
    EXPECT_EQ(rows(SiteA).size(), 2);

    // Back again: the next store stores the spooled rows first, with the time they came in.
    Clock::reset();
    *down = false;
    pbx.send({"R6\n"});
    // R6 causes a store, and the three spooled rows are stored before it, giving 6.
    ASSERT_TRUE(waitForRows(SiteA, 6));
    Recordset rs(DbConnection);
    ASSERT_TRUE(rs.open("SELECT Captured FROM tblrawdata WHERE SiteID = ? ORDER BY ID", {SiteA}));
    // Skips R1 and R2, which were stored before the outage.
    rs.moveNext();
    rs.moveNext();
    for (int i = 0; i < 3; ++i, rs.moveNext())
        EXPECT_EQ(rs.value("Captured").toDateTime(), duringOutage) << i;

    // Down again across a restart: the spool is kept and stored by the retry tick.
    *down = true;
    Database::closeConnection(collector.store().connectionName());
    // R8 has no newline, and closing the PBX's connection leaves it spooled as it stands.
    pbx.send({"R7\nR8"});
    pbx.close();
    ASSERT_TRUE(waitUntil([&] { return collector.store().spool().readAll().value_or(QList<CapturedRecord>{}).size() == 2; }));
    m_rig.stop();
    // Restarts with no sites. The spool in the rig's folder is kept from before.
    CollectorService& restarted = m_rig.start({}, opener);
    EXPECT_EQ(rows(SiteA).size(), 6);
    *down = false;
    // A short interval makes the retry tick store the spool soon after the database returns.
    restarted.store().retryTimer().setInterval(50);
    ASSERT_TRUE(waitForRows(SiteA, 8));
    EXPECT_EQ(rows(SiteA), (QStringList{"R1\r\n", "R2\r\n", "R3\r\n", "R4\r\n", "R5\r\n", "R6\r\n", "R7\r\n", "R8"}));
    EXPECT_TRUE(restarted.store().spool().isEmpty());
}

TEST_P(CollectorDb, SigtermStoresWholeRecordsAndThePartialOne)
{
    // The program reads every tblsite row; with no link kind it connects to none.
    m_reg.setProductValue("CommMethod", "");
    QProcess collector;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the child process at this test's registry and collector folders.
    env.insert("ORVANE_REGISTRY", m_reg.folder());
    env.insert("ORVANE_COLLECTOR_DIR", m_rig.folder());
    collector.setProcessEnvironment(env);
    collector.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    collector.start(ORVANE_BINARY_DIR "/collector/orvane_collector", {});
    ASSERT_TRUE(collector.waitForStarted());

    FakePbx pbx;
    ASSERT_TRUE(waitUntil([&] { return pbx.connectTo(m_rig.listenPort()); }));
    // The third marker record has no newline, so only the first two are stored before termination.
    pbx.send({(Marker + "whole1\n" + Marker + "whole2\n" + Marker + "part").toLatin1()});
    ASSERT_TRUE(waitForRows({}, 2));

    // terminate() sends SIGTERM. The collector must store the partial record and exit normally
    // with code 0.
    collector.terminate();
    ASSERT_TRUE(collector.waitForFinished(10000));
    EXPECT_EQ(collector.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(collector.exitCode(), 0);
    EXPECT_EQ(rows({}), (QStringList{Marker + "whole1\r\n", Marker + "whole2\r\n", Marker + "part"}));
    EXPECT_EQ(m_reg.productValue("Version", "Collector"), "1.16.0");
    EXPECT_EQ(m_reg.productValue("FeedOn"), "1");
}

TEST_P(CollectorDb, StopStoresWhatEverySocketHoldsUnread)
{
    // Each PBX's last records reach the collector just before it stops: they
    // wait in the system's queue of the socket, not read yet.
    constexpr int kSites = 12;
    // 12 sites of 150 records, each followed by a partial record without a newline.
    constexpr int kRecords = 150;
    std::vector<std::unique_ptr<FakePbx>> pbxs;
    QList<SiteLink> sites;
    for (int s = 0; s < kSites; ++s) {
        pbxs.push_back(std::make_unique<FakePbx>());
        ASSERT_TRUE(pbxs.back()->listen());
        sites << CollectorRig::site(QString::number(961 + s), pbxs.back()->port());
    }
    CollectorService& collector = m_rig.start(sites);
    const SiteLinks& links = collector.form().siteLinks();
    for (int s = 0; s < kSites; ++s) {
        ASSERT_TRUE(pbxs[s]->waitForConnection());
        // Waits for the collector's own socket as well, not only the fake PBX's accept.
        ASSERT_TRUE(waitUntil([&] { return links.Winsock1[s]->state() == QAbstractSocket::ConnectedState; }));
    }
    QMap<QString, QStringList> sent;
    for (int s = 0; s < kSites; ++s) {
        const QString site = sites[s].SiteID;
        QByteArray bytes;
        for (int r = 0; r < kRecords; ++r) {
            // The record number is zero-padded to four digits, for example "S961 call 0007
            // 00:01:05".
            const QString record = QStringLiteral("S%1 call %2 00:01:05").arg(site).arg(r, 4, 10, QLatin1Char('0'));
            bytes += record.toLatin1() + "\n";
            sent[site] << record + "\r\n";
        }
        bytes += "S" + site.toLatin1() + " partial";
        sent[site] << "S" + site + " partial";
        ASSERT_TRUE(pbxs[s]->write(bytes));
    }

    // Stopping right after the writes leaves records in the sockets' system queues, which stop()
    // must read and store.
    collector.stop();
    for (const SiteLink& site : sites)
        EXPECT_EQ(rows(site.SiteID), sent[site.SiteID]) << site.SiteID.toStdString();
}

TEST_P(CollectorDb, SitesAreReadInIdOrderAndNumberedById)
{
    Recordset rs(DbConnection);
    // Server type "3" quotes the digit-led column names with double quotes, and the others use
    // backticks.
    const QString insert = GetParam() == "3"
        ? "INSERT INTO tblsite (ID, SwitchIP, SwitchPort, \"3PTDatabase\", \"3PTName\") VALUES (?, ?, ?, ?, ?)"
        : "INSERT INTO tblsite (ID, SwitchIP, SwitchPort, `3PTDatabase`, `3PTName`) VALUES (?, ?, ?, ?, ?)";
    // The rows are removed before insertion in case an earlier run left them, and again after
    // reading so other tests never see them.
    rs.execute("DELETE FROM tblsite WHERE ID IN (905, 97)");
    ASSERT_TRUE(rs.execute(insert, {905, "10.0.0.5", "1752", "0", ""})) << rs.lastError().toStdString();
    ASSERT_TRUE(rs.execute(insert, {97, "10.0.0.9", "4000", "2", "cdr"})) << rs.lastError().toStdString();

    QString error;
    // readSites reads every tblsite row. Only these two are checked.
    const auto sites = readSites(DatabaseSettings::read(), &error);
    rs.execute("DELETE FROM tblsite WHERE ID IN (905, 97)");
    ASSERT_TRUE(sites) << error.toStdString();
    QStringList mine;
    for (const SiteLink& s : *sites) {
        if (s.SiteID == "097" || s.SiteID == "905")
            mine << s.SiteID + " " + s.SwitchIP + ":" + s.SwitchPort + " " + s.PTDatabase + s.PTName;
    }
    // ID 97 reads as "097" and comes before 905. In text order "97" would sort after "905", so
    // this shows numeric order.
    EXPECT_EQ(mine, (QStringList{"097 10.0.0.9:4000 2cdr", "905 10.0.0.5:1752 0"}));
}

// One instance per server type.
INSTANTIATE_TEST_SUITE_P(Servers, CollectorDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
