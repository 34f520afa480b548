/*
 * Tests the collector service end to end in a temporary installation. The fixture fixes the clock,
 * creates the inbox folder and fills a temporary registry. Each test starts the service with site
 * rows that point at fake PBXs, then polls the day's inbox CSV until the expected records appear.
 * The tests cover the start-up state and the debug log header, prompt answers, length-framed
 * packets, spooling while the inbox is missing, the listener's peer filter and silence limit, and
 * a held event loop on three kinds of link. The built binary is also run on its own to check what
 * it prints on standard error when its settings are missing.
 */
#include "collector/CollectorService.h"
#include "collector/Listener.h"
#include "collector/RecordFramer.h"
#include "collector/SerialLink.h"
#include "collector/SiteLinks.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "support/BuiltCollector.h"
#include "support/CollectorRig.h"
#include "support/EventWait.h"
#include "support/FakePbx.h"
#include "support/PtyPair.h"
#include "support/TempRegistry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Collector;

namespace {

// The fixed clock's date; the inbox file name and the log's "Date Started" line both come from it.
const QDate Today(2017, 3, 12);

// A collector in a temporary installation (Collector/ and Importer/Inbox/),
// collecting to the inbox, with no database configured.
class CollectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixing the clock makes the inbox file name and the log's date and time lines
        // predictable; TearDown resets it.
        Clock::setFixed(QDateTime(Today, QTime(10, 0)));
        // The inbox has to exist before the service starts; the spool test removes it on purpose.
        QDir().mkpath(m_rig.root() + "/Importer/Inbox");
        m_rig.configure(m_reg);
        m_reg.setProductValue("CollectDB", "yes");
    }

    void TearDown() override
    {
        // Some tests call stop themselves, so calling it again here must be tolerated.
        m_rig.stop();
        Clock::reset();
    }

    CollectorService& start(const QList<SiteLink>& sites) { return m_rig.start(sites); }

    QStringList inboxLines() const
    {
        // If the file is not there yet an empty list comes back, so callers polling with waitUntil
        // simply keep waiting.
        QFile file(m_rig.root() + "/Importer/Inbox/12-03-2017.csv");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Records end in CRLF, so the split leaves one empty element at the end, which is dropped:
        // "a\r\nb\r\n" gives a and b. An empty file gives an empty list.
        QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n");
        lines.removeLast();
        return lines;
    }

    static SiteLink site(const QString& id, quint16 port, const QString& ptDatabase = "0")
    {
        return CollectorRig::site(id, port, ptDatabase);
    }

    TempRegistry m_reg;
    // The rig's prompt text is what the prompt test relies on: "START?" is answered with "Y".
    CollectorRig m_rig{"START?,Y\r\n"};
};

TEST_F(CollectorTest, StartUpWritesVersionFeedOnLogHeaderAndNumbersSitesById)
{
    FakePbx tcpSite, externalSite;
    ASSERT_TRUE(tcpSite.listen());
    ASSERT_TRUE(externalSite.listen());
    QList<SiteLink> sites{site("001", tcpSite.port()), site("005", externalSite.port(), "1")};
    // The loop pads the list with rows 010 to 021 on port 1 until it holds 14 rows, so index 1 is
    // 005 and index 12 is 020.
    for (int id = 10; sites.size() < 14; ++id)
        sites << site(QString::number(id).rightJustified(3, '0'), 1);
    CollectorService& collector = start(sites);
    CollectorForm& form = collector.form();

    EXPECT_EQ(m_reg.productValue("Version", "Collector"), "1.16.0");
    EXPECT_EQ(m_reg.productValue("FeedOn"), "1");
    const SiteLinks& links = form.siteLinks();
    EXPECT_EQ(form.objectName(), "Form1");
    EXPECT_EQ(links.siteCount(), 14);
    EXPECT_EQ(links.site(1).SiteID, "005");
    EXPECT_EQ(links.site(12).SiteID, "020");
    // 14 rows are configured but only 12 direct-child Winsock1 sockets are expected.
    EXPECT_EQ(links.findChildren<QTcpSocket*>("Winsock1", Qt::FindDirectChildrenOnly).size(), 12);
    EXPECT_TRUE(links.Timer2->isActive());
    EXPECT_TRUE(links.tmrSockCheck->isActive());
    EXPECT_TRUE(form.listener().Winsock2->isListening());

    // Only the site without an external table is connected.
    EXPECT_TRUE(tcpSite.waitForConnection());
    // Site 005 was given ptDatabase "1", so no connection to it should appear within 300 ms.
    EXPECT_FALSE(waitUntil([&] { return externalSite.isConnected(); }, 300));

    QFile log(m_rig.folder() + "/DebugLogging.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is split on '\n', so each of the first eight lines keeps its trailing '\r'.
    EXPECT_EQ(log.readAll().split('\n').mid(0, 8),
              (QList<QByteArray>{"###Orvane Debug Logging Enabled###\r", "###Date Started: 12/03/2017###\r",
                                 "###Time Started: 10:00:00###\r", "###Checking Component Version...###\r",
                                 "###V:1.16.0###\r", "###Component Name: Orvane Collector Service###\r",
                                 "###Begin Service Output...###\r", "\r"}));
}

TEST_F(CollectorTest, InboxGetsEveryRecordAndPromptsAreAnswered)
{
    m_reg.setProductValue("IPCommands", "ESCAPE");
    FakePbx pbx;
    ASSERT_TRUE(pbx.listen());
    start({site("003", pbx.port())});
    ASSERT_TRUE(pbx.waitForConnection());

    pbx.send({"START?"});
    ASSERT_TRUE(pbx.waitForReceived("Y"));
    // Records span the chunks: "0003" and " call three" join into one record. The lowercase
    // "start?" is stored as data and not answered, which leaves exactly four lines.
    pbx.send({"0001 call one", "\n0002 call two\n0003", " call three\n", "start?\n"});
    ASSERT_TRUE(waitUntil([&] { return inboxLines().size() == 4; }));
    // ESCAPE sends the double quote, once, on the first chunk that is no prompt.
    EXPECT_EQ(pbx.received(), "Y\"");

    // The listener takes one PBX at a time and listens again when it leaves.
    FakePbx first, second;
    // "L2 partial" has no newline, yet it is stored once the first client closes. That brings the
    // inbox from 4 lines to 6.
    ASSERT_TRUE(first.connectTo(m_rig.listenPort()));
    first.send({"L1\nL2 partial"});
    first.close();
    ASSERT_TRUE(waitUntil([&] { return inboxLines().size() == 6; }));
    // The connect is retried because the listener may not be listening again straight after the
    // first client leaves.
    ASSERT_TRUE(waitUntil([&] { return second.connectTo(m_rig.listenPort()); }));
    second.send({"L3\n"});
    ASSERT_TRUE(waitUntil([&] { return inboxLines().size() == 7; }));

    EXPECT_EQ(inboxLines(), (QStringList{"0001 call one", "0002 call two", "0003 call three", "start?", "L1", "L2 partial", "L3"}));
}

TEST_F(CollectorTest, FramedLinkSplitsPacketsByTheirLength)
{
    // MITINT "1" makes the site read 4-byte little-endian length headers.
    m_reg.setProductValue("MITINT", "1");
    FakePbx pbx;
    ASSERT_TRUE(pbx.listen());
    start({site("003", pbx.port())});
    ASSERT_TRUE(pbx.waitForConnection());
    // A header split across reads, a packet holding a record and a half.
    pbx.send({QByteArray("\x08\x00", 2), QByteArray("\x00\x00"
                                                    "ABC\nDE",
                                                    8),
              QByteArray("F\n", 2),
              QByteArray("\x02\x00\x00\x00"
                         "G\n",
                         6)});
    ASSERT_TRUE(waitUntil([&] { return inboxLines().size() == 3; }));
    EXPECT_EQ(inboxLines(), (QStringList{"ABC", "DEF", "G"}));
}

TEST_F(CollectorTest, InboxRecordsWaitInTheSpoolWhileTheFolderIsMissing)
{
    // With no inbox folder at start-up, records go to the spool. Once the folder is back, the next
    // record brings the spooled ones out first and in order.
    QDir(m_rig.root() + "/Importer/Inbox").removeRecursively();
    FakePbx pbx;
    ASSERT_TRUE(pbx.listen());
    CollectorService& collector = start({site("003", pbx.port())});
    ASSERT_TRUE(pbx.waitForConnection());
    pbx.send({"one\ntwo\n"});
    ASSERT_TRUE(waitUntil([&] { return collector.store().hasSpooled(); }));

    QDir().mkpath(m_rig.root() + "/Importer/Inbox");
    pbx.send({"three\n"});
    ASSERT_TRUE(waitUntil([&] { return inboxLines().size() == 3; }));
    EXPECT_EQ(inboxLines(), (QStringList{"one", "two", "three"}));
    EXPECT_FALSE(collector.store().hasSpooled());
}

// A handler on the collector's thread that takes its time, as a store to a
// slow server does: once its own socket is read, it runs `meanwhile` and
// holds the event loop until its deadline has passed. A timer falls due on
// the same turn of the loop (as the socket check or another site's idle
// record may), so timers are handled on that turn right after the hold.
class LoopHold {
public:
    LoopHold()
    {
        // If any setup step fails, m_served stays null and isReady reports false.
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            return;
        m_client.connectToHost(QHostAddress::LocalHost, m_server.serverPort());
        if (!m_client.waitForConnected(5000) || !m_server.waitForNewConnection(5000))
            return;
        m_served = m_server.nextPendingConnection();
        // Reading the served socket runs the hold: the lambda reads its byte, calls meanwhile,
        // then sleeps on the collector's thread until the deadline, which blocks that thread's
        // event loop.
        QObject::connect(m_served, &QTcpSocket::readyRead, [this] {
            m_served->readAll();
            m_meanwhile();
            // If the deadline has already passed, qMax keeps the sleep at zero.
            QThread::msleep(quint64(qMax<qint64>(0, m_until.remainingTime())));
        });
        // The zero-interval single-shot timer has no slot. It exists only to fall due on the same
        // loop turn as the socket read.
        m_due.setSingleShot(true);
        m_due.setInterval(0);
    }
    bool isReady() const { return m_served != nullptr; }

    // Arms the hold; it happens at the loop's next turn.
    void hold(std::function<void()> meanwhile, qint64 ms)
    {
        m_meanwhile = std::move(meanwhile);
        // The deadline is counted from the moment of arming, not from when the hold starts.
        m_until = QDeadlineTimer(ms);
        // One byte makes the served socket readable on the loop's next turn; waiting for it to be
        // written makes sure it leaves at once.
        m_client.write("x");
        m_client.waitForBytesWritten(1000);
        m_due.start();
    }

private:
    QTcpServer m_server;
    QTcpSocket m_client;
    QTcpSocket* m_served = nullptr;
    std::function<void()> m_meanwhile;
    QDeadlineTimer m_until;
    QTimer m_due;
};

QByteArray framedPacket(const QByteArray& body)
{
    QByteArray header(4, '\0');
    // The body length goes into a 4-byte little-endian header: a 24-byte body gives 18 00 00 00.
    qToLittleEndian<quint32>(quint32(body.size()), header.data());
    return header + body;
}

enum class Via {
    SiteSocket,
    Listener,
    SerialPort
};

struct HeldCase {
    const char* name;
    Via via;
    const char* mitint;
    QByteArray sent; // one record, its first `split` bytes sent before the hold
    int split;
    // The single inbox line the record must become.
    const char* stored;
};

// Lets gtest show a case by its name instead of its bytes.
void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeldLoop : public CollectorTest, public ::testing::WithParamInterface<HeldCase> { };

// The loop is held past the idle interval while the rest of a record waits
// unread: the record is whole when the loop runs again, so it is stored
// whole, however late the idle timer fires.
TEST_P(HeldLoop, RecordWhoseRestWaitedUnreadIsStoredWhole)
{
    const HeldCase& c = GetParam();
    m_reg.setProductValue("MITINT", c.mitint);
    FakePbx pbx;
    std::unique_ptr<PtyPair> pty;
    // Opened only for the serial case, where it is the PBX's end of the pseudo-terminal pair.
    QSerialPort serialPbx(m_rig.root() + "/pbx-end");
    // Writes go to the fake PBX socket by default; the serial case swaps this for the pty end.
    std::function<void(const QByteArray&)> write = [&](const QByteArray& bytes) { pbx.write(bytes); };
    switch (c.via) {
    case Via::SiteSocket:
        ASSERT_TRUE(pbx.listen());
        start({site("003", pbx.port())});
        ASSERT_TRUE(pbx.waitForConnection());
        break;
    case Via::Listener: {
        CollectorService& collector = start({});
        ASSERT_TRUE(pbx.connectTo(m_rig.listenPort()));
        // The test waits until the listener holds the connection, so that the first bytes are not
        // sent before it is taken.
        ASSERT_TRUE(waitUntil([&] { return collector.form().listener().connection() != nullptr; }));
        break;
    }
    case Via::SerialPort: {
        pty = std::make_unique<PtyPair>(m_rig.root() + "/pbx-end", m_rig.root() + "/collector-end");
        ASSERT_TRUE(pty->isUp());
        ASSERT_TRUE(serialPbx.open(QIODevice::ReadWrite)) << serialPbx.errorString().toStdString();
        m_rig.configureSerial(m_reg);
        m_reg.setProductValue("SwitchComm", "1");
        // The port is opened for a site row, whatever the row names.
        CollectorService& collector = start({site("004", 1)});
        ASSERT_TRUE(collector.form().serialLink().MSComm1->isOpen());
        write = [&](const QByteArray& bytes) {
            serialPbx.write(bytes);
            serialPbx.waitForBytesWritten(1000);
        };
        break;
    }
    }
    LoopHold busy;
    ASSERT_TRUE(busy.isReady());

    // Timing starts at the first write, so the hold can end a fixed 500 ms after the idle interval
    // from that write.
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    write(c.sent.left(c.split));
    // Runs the event loop for 300 ms, so the collector reads the first part before the hold.
    waitUntil([] { return false; }, 300);
    // While the loop is held, the rest of the record is written. All of it is waiting unread when
    // the loop runs again.
    busy.hold([&] { write(c.sent.mid(c.split)); }, RecordFramer::kIdleIntervalMs + 500 - sinceFirst.elapsed());
    // The last four characters, e.g. "1:05". A record split into two lines also ends with them,
    // which the exact comparison below then catches.
    const QString last = QString::fromLatin1(c.stored).right(4);
    ASSERT_TRUE(waitUntil([&] { return !inboxLines().isEmpty() && inboxLines().last().endsWith(last); }))
        << inboxLines().join('|').toStdString();
    EXPECT_EQ(inboxLines(), QStringList{c.stored}) << inboxLines().join('|').toStdString();
}

// The splits cut records mid-word: 13 leaves "0001 call one" before the hold, and in the framed
// case 12 covers the 4-byte header and "0002 cal".
INSTANTIATE_TEST_SUITE_P(
    Links, HeldLoop,
    ::testing::Values(
        HeldCase{"SiteSocket", Via::SiteSocket, "0", "0001 call one 00:01:05\n", 13, "0001 call one 00:01:05"},
        HeldCase{"FramedPacket", Via::SiteSocket, "1", framedPacket("0002 call two 00:02:10\r\n"), 12,
                 "0002 call two 00:02:10"},
        HeldCase{"Listener", Via::Listener, "0", "0003 call three 00:03:15\n", 20, "0003 call three 00:03:15"},
        HeldCase{"SerialPort", Via::SerialPort, "0", "0004 call four 00:04:20\r\n", 9, "0004 call four 00:04:20"}),
    [](const auto& info) { return std::string(info.param.name); });

QByteArray debugLog(const CollectorRig& rig)
{
    QFile log(rig.folder() + "/DebugLogging.log");
    // A missing log reads as empty.
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

TEST_F(CollectorTest, ListenPeersLimitWhoMayConnect)
{
    struct Case {
        const char* listenPeers;
        bool taken;
    };
    for (const Case& c : {Case{"", true}, Case{"127.0.0.1", true}, Case{" 192.0.2.7 , 127.0.0.1 ", true},
                          Case{"192.0.2.7", false}, Case{"::1", false}, Case{"pbx.example", false}}) {
        m_reg.setProductValue("ListenPeers", c.listenPeers);
        start({});
        FakePbx pbx;
        ASSERT_TRUE(pbx.connectTo(m_rig.listenPort())) << c.listenPeers;
        if (c.taken) {
            pbx.send({"P1 taken\n"});
            EXPECT_TRUE(waitUntil([&] { return inboxLines().contains("P1 taken"); })) << c.listenPeers;
            EXPECT_TRUE(pbx.isConnected()) << c.listenPeers;
        } else {
            // Closed at once: nothing it sends is stored.
            EXPECT_TRUE(pbx.waitForClosed()) << c.listenPeers;
            // This is sent after the close; the final inbox check shows that it was never stored.
            pbx.send({"P1 refused\n"});
        }
        m_rig.stop();
        const QByteArray log = debugLog(m_rig);
        // The refusal is logged only for refused cases, and the acceptance only when ListenPeers
        // is empty.
        EXPECT_EQ(log.contains("Listener refused 127.0.0.1:"), !c.taken) << c.listenPeers;
        // Without ListenPeers every peer taken is named.
        EXPECT_EQ(log.contains("Listener accepted 127.0.0.1:"), QByteArray(c.listenPeers).isEmpty()) << c.listenPeers;
        // Removing the log keeps the next case's checks to its own lines. The inbox is kept, so it
        // collects the three taken lines.
        QFile::remove(m_rig.folder() + "/DebugLogging.log");
    }
    EXPECT_EQ(inboxLines(), (QStringList{"P1 taken", "P1 taken", "P1 taken"}));
}

TEST_F(CollectorTest, ASilentClientGivesWayToThePbx)
{
    CollectorService& collector = start({});
    Listener& listener = collector.form().listener();
    // The default limit is 60000 ms; lowering it to 400 keeps the test short.
    EXPECT_EQ(listener.silenceLimit(), 60000);
    listener.setSilenceLimit(400);
    FakePbx silent, pbx;
    ASSERT_TRUE(silent.connectTo(m_rig.listenPort()));
    ASSERT_TRUE(waitUntil([&] { return listener.connection() != nullptr; }));

    // Within the limit the connection in hand is kept and the newcomer closed.
    ASSERT_TRUE(pbx.connectTo(m_rig.listenPort()));
    EXPECT_TRUE(pbx.waitForClosed());
    EXPECT_TRUE(silent.isConnected());

    // Past it, the silent one is closed and the PBX taken.
    QThread::msleep(500);
    ASSERT_TRUE(pbx.connectTo(m_rig.listenPort()));
    EXPECT_TRUE(silent.waitForClosed());
    pbx.send({"PBX1 call\n"});
    ASSERT_TRUE(waitUntil([&] { return inboxLines().size() == 1; }));
    EXPECT_EQ(inboxLines(), QStringList{"PBX1 call"});
    EXPECT_TRUE(pbx.isConnected());
    m_rig.stop();
    EXPECT_TRUE(debugLog(m_rig).contains("Listener closed 127.0.0.1:"));
}

// What the program says on standard error when its settings give it no link.
struct HiveCase {
    const char* name;
    QByteArray hive; // HKLM.reg; null: a folder in its place, which cannot be read
    bool debugLogging;
    const char* said;
};

class MissingSettings : public ::testing::TestWithParam<HiveCase> { };

TEST_P(MissingSettings, AreNamedOnStandardError)
{
    const HiveCase& c = GetParam();
    TempRegistry reg;
    // An empty prompt text.
    CollectorRig rig("");
    const QString hiveFile = reg.folder() + "/HKLM.reg";
    // A null hive puts a folder where HKLM.reg should be, so reading it fails.
    if (c.hive.isNull())
        ASSERT_TRUE(QDir().mkpath(hiveFile));
    else
        reg.writeHive(Registry::Hive::LocalMachine, c.hive);
    if (c.debugLogging)
        reg.setProductValue("DebugLogging", "1");

    QProcess collector;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The environment points the binary at the temporary registry and collector folder.
    env.insert("ORVANE_REGISTRY", reg.folder());
    env.insert("ORVANE_COLLECTOR_DIR", rig.folder());
    collector.setProcessEnvironment(env);
    collector.start(ORVANE_BINARY_DIR "/collector/orvane_collector", {});
    ASSERT_TRUE(collector.waitForStarted());
    // The collector tells its settings' problems once a stop ends it in
    // order; the registry's own lines may name the hive earlier.
    QByteArray said;
    EXPECT_TRUE(BuiltCollector::saidOnItsOwnLine(collector, c.said, &said)) << said.toStdString();
    // After the stop, the rest of standard error is read. The message must appear and the exit
    // code must be 0.
    collector.terminate();
    ASSERT_TRUE(collector.waitForFinished(10000));
    said += collector.readAllStandardError();
    EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
    EXPECT_EQ(collector.exitCode(), 0);
    // The message also appears in the debug log, but only when DebugLogging is "1".
    EXPECT_EQ(debugLog(rig).contains(c.said), c.debugLogging);
}

const QByteArray Header = "Windows Registry Editor Version 5.00\r\n\r\n";
// A registry export with one product section, to which the cases append values.
const QByteArray ProductSection = Header + "[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane]\r\n";

INSTANTIATE_TEST_SUITE_P(
    Hives, MissingSettings,
    ::testing::Values(HiveCase{"EmptyHive", "", false, "DBType is not set"},
                      HiveCase{"HeaderOnly", Header, false, "DBType is not set"},
                      HiveCase{"Unreadable", QByteArray(), false, "HKLM.reg cannot be read"},
                      HiveCase{"NoDBType", ProductSection + "\"CommMethod\"=\"1\"\r\n", true, "DBType is not set"},
                      HiveCase{"UnknownDBType", ProductSection + "\"DBType\"=\"7\"\r\n", true,
                               "DBType \"7\" is none of 1, 2 or 3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CollectorTest, ListenPortThatIsNoPortLeavesTheListenerDown)
{
    // An empty, non-numeric, zero or above-65535 port all leave the listener down; the service is
    // stopped between tries.
    for (const char* port : {"", "abc", "0", "70000"}) {
        m_reg.setProductValue("ListenPort", port);
        CollectorService& collector = start({});
        EXPECT_FALSE(collector.form().listener().Winsock2->isListening()) << port;
        m_rig.stop();
    }
}

} // namespace
