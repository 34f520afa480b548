/*
 * Drives SiteLinks, the network side of the collector, against fake PBX listeners on the loopback
 * address. It checks when dropped or existing site connections are made again and what is sent on
 * the new ones. The Reconnection fixture stops both timers right after start, so each test
 * advances them by calling Timer2_Timer or tmrSockCheck_Timer itself. The fullPass helper ticks
 * Timer2 up to and including the next full reconnection pass. StalledListener supplies a port
 * whose connections never complete, for the connect-timeout case.
 */
#include "collector/CollectorService.h"
#include "collector/SiteLinks.h"
#include "support/CollectorRig.h"
#include "support/EventWait.h"
#include "support/FakePbx.h"
#include "support/TempRegistry.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Collector;

namespace {

// The message sent on a new framed-link connection. It is built with an explicit length of 6
// because it contains zero bytes.
const QByteArray StartMessage("\x02\x00\x00\x00\x84\x00", 6);

// A port on 127.0.0.1 whose connections never open: its listener's queue
// is full and never taken from, so the kernel drops every further SYN.
class StalledListener {
public:
    // Binding to port 0 lets the kernel pick a free port, which getsockname reads back. A backlog
    // of 0 plus one filler connection fills the queue. Any failing step returns early and leaves
    // isFull false.
    StalledListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(m_fd, 0) != 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_filler.connectToHost(QHostAddress::LocalHost, m_port);
        // Tests assert this flag, since without the filler the port would accept later
        // connections.
        m_full = m_filler.waitForConnected(5000);
    }
    ~StalledListener()
    {
        m_filler.abort();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isFull() const { return m_full; }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    QTcpSocket m_filler;
    bool m_full = false;
};

// A collector whose timers only tick when a test calls their handlers.
class Reconnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rig.configure(m_reg);
        m_reg.setProductValue("CollectDB", "yes");
    }
    void TearDown() override { m_rig.stop(); }

    SiteLinks& start(const QList<SiteLink>& sites)
    {
        SiteLinks& form = m_rig.start(sites).form().siteLinks();
        // Stopping both timers keeps every later tick under the test's control.
        form.tmrSockCheck->stop();
        form.Timer2->stop();
        return form;
    }

    static bool connected(SiteLinks& form, int p)
    {
        return form.Winsock1[p]->state() == QAbstractSocket::ConnectedState;
    }

    // The ticks up to the next full pass, that one included.
    static void fullPass(SiteLinks& form)
    {
        // Ticks until the counter is one short of kFullPassTicks, then one more tick runs the
        // pass. If the counter is already there, only that one tick runs.
        while (form.fullPassCounter() < SiteLinks::kFullPassTicks - 1)
            form.Timer2_Timer();
        form.Timer2_Timer();
    }

    TempRegistry m_reg;
    CollectorRig m_rig{""};
};

struct SendCase {
    const char* name;
    bool fullPass; // else the socket check after the PBX dropped the link
    const char* mitint;
    const char* cmdCon;
    QByteArray sent; // what the PBX receives on the new connection
};

class ReconnectionSends : public Reconnection, public ::testing::WithParamInterface<SendCase> { };

TEST_P(ReconnectionSends, WhatTheNewConnectionReceives)
{
    const SendCase& c = GetParam();
    m_reg.setProductValue("MITINT", c.mitint);
    m_reg.setProductValue("CmdCon", c.cmdCon);
    FakePbx pbx;
    ASSERT_TRUE(pbx.listen());
    SiteLinks& form = start({CollectorRig::site("004", pbx.port())});
    ASSERT_TRUE(pbx.waitForConnection());
    ASSERT_TRUE(waitUntil([&] { return connected(form, 0); }));
    EXPECT_EQ(pbx.received(), ""); // a start-up connection sends nothing
    // FeedOn is cleared so the test can see the reconnection set it back to 1.
    m_reg.setProductValue("FeedOn", "0");

    // Either a full Timer2 pass reconnects, or the PBX drops the link and, once the socket is
    // unconnected, a single socket check reconnects it.
    if (c.fullPass) {
        fullPass(form);
    } else {
        pbx.dropConnection();
        ASSERT_TRUE(waitUntil([&] { return form.Winsock1[0]->state() == QAbstractSocket::UnconnectedState; }));
        form.tmrSockCheck_Timer();
    }
    ASSERT_TRUE(waitUntil([&] { return pbx.connections() == 2 && pbx.isConnected() && connected(form, 0); }));
    // When nothing is expected, the test still waits up to 300 ms for stray bytes before checking
    // that none arrived.
    if (!c.sent.isEmpty())
        ASSERT_TRUE(pbx.waitForReceived(c.sent));
    else
        waitUntil([&] { return !pbx.received().isEmpty(); }, 300);
    EXPECT_EQ(pbx.received(), c.sent);
    EXPECT_EQ(m_reg.productValue("FeedOn"), "1");
}

// On a framed link (MITINT 1) both paths send StartMessage, whatever CmdCon is. On a text link
// only a full pass sends anything: CmdCon is trimmed and read as a decimal character code, so " 13
// " sends CR and 27 sends ESC, while a blank or non-numeric value sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReconnectionSends,
    ::testing::Values(SendCase{"CheckOnTextLink", false, "0", "27", ""},
                      SendCase{"CheckOnFramedLink", false, "1", "27", StartMessage},
                      SendCase{"FullPassSendsCmdCon", true, "0", "27", "\x1b"},
                      SendCase{"FullPassCmdConInBlanks", true, "0", " 13 ", "\r"},
                      SendCase{"FullPassBlankCmdCon", true, "0", "  ", ""},
                      SendCase{"FullPassCmdConNoNumber", true, "0", "CR", ""},
                      SendCase{"FullPassFramedLink", true, "1", "13", StartMessage}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reconnection, SocketCheckTimerReconnectsADroppedSite)
{
    FakePbx pbx, other;
    ASSERT_TRUE(pbx.listen());
    ASSERT_TRUE(other.listen());
    SiteLinks& form = start({CollectorRig::site("004", pbx.port()), CollectorRig::site("005", other.port())});
    ASSERT_TRUE(pbx.waitForConnection());
    ASSERT_TRUE(other.waitForConnection());
    // Only the socket-check timer runs here, at 100 ms.
    form.tmrSockCheck->start(100);
    pbx.dropConnection();
    EXPECT_TRUE(waitUntil([&] { return pbx.connections() == 2 && pbx.isConnected(); }));
    // A connected site is left alone.
    EXPECT_EQ(other.connections(), 1);
}

TEST_F(Reconnection, EveryHundredthTimer2TickReconnectsEverySite)
{
    FakePbx a, b;
    ASSERT_TRUE(a.listen());
    ASSERT_TRUE(b.listen());
    SiteLinks& form = start({CollectorRig::site("004", a.port()), CollectorRig::site("006", b.port())});
    ASSERT_TRUE(a.waitForConnection());
    ASSERT_TRUE(b.waitForConnection());
    m_reg.setProductValue("FeedOn", "0");

    // Two passes check that the counter wraps to 0 and counts up again. In the second pass FeedOn
    // is already 1 from the first, which is why that pass expects 1 before its last tick.
    for (int pass = 1; pass <= 2; ++pass) {
        for (int tick = 1; tick < SiteLinks::kFullPassTicks; ++tick)
            form.Timer2_Timer();
        EXPECT_EQ(form.fullPassCounter(), SiteLinks::kFullPassTicks - 1);
        EXPECT_EQ(a.connections(), pass);
        EXPECT_EQ(m_reg.productValue("FeedOn"), pass == 1 ? "0" : "1");

        form.Timer2_Timer();
        EXPECT_EQ(form.fullPassCounter(), 0);
        EXPECT_EQ(m_reg.productValue("FeedOn"), "1");
        EXPECT_TRUE(waitUntil([&] { return a.connections() == pass + 1 && b.connections() == pass + 1; }))
            << "pass " << pass;
    }
}

TEST_F(Reconnection, AConnectionThatNeverOpensHoldsUpNoOtherSite)
{
    // With MITINT 1 the pass sends StartMessage, so its arrival at the second site shows the pass
    // got past the stalled one.
    m_reg.setProductValue("MITINT", "1");
    StalledListener stalled;
    ASSERT_TRUE(stalled.isFull());
    FakePbx pbx;
    ASSERT_TRUE(pbx.listen());
    SiteLinks& form = start({CollectorRig::site("004", stalled.port()), CollectorRig::site("005", pbx.port())});
    ASSERT_TRUE(pbx.waitForConnection());
    // The 300 ms connect timeout is set after start, so it applies to the reconnections made by
    // the pass.
    form.setConnectTimeout(300);

    fullPass(form);
    ASSERT_TRUE(pbx.waitForReceived(StartMessage));
    // Right after the pass the stalled socket is still connecting, while the other site has
    // already received its message.
    EXPECT_EQ(form.Winsock1[0]->state(), QAbstractSocket::ConnectingState);

    // Given up in time, so the next check tries it again; nothing was sent on it.
    ASSERT_TRUE(waitUntil([&] { return form.Winsock1[0]->state() == QAbstractSocket::UnconnectedState; }));
    form.tmrSockCheck_Timer();
    EXPECT_EQ(form.Winsock1[0]->state(), QAbstractSocket::ConnectingState);
    // Two connections means the start-up one plus the pass; the socket check did not reconnect the
    // working site.
    EXPECT_EQ(pbx.connections(), 2);
}

TEST_F(Reconnection, ReconnectedSocketIsBoundToLocalIp)
{
    struct Case {
        const char* localIp;
        const char* peer;
    };
    // An address of this machine binds; any other text leaves the socket unbound.
    for (const Case& c : {Case{"", "127.0.0.1"}, Case{"127.0.0.2", "127.0.0.2"}, Case{"192.0.2.55", "127.0.0.1"},
                          Case{"not an address", "127.0.0.1"}}) {
        m_reg.setProductValue("LocalIP", c.localIp);
        FakePbx pbx;
        ASSERT_TRUE(pbx.listen());
        SiteLinks& form = start({CollectorRig::site("004", pbx.port())});
        ASSERT_TRUE(pbx.waitForConnection());
        // The start-up connection is never bound.
        EXPECT_EQ(pbx.peerAddress(), QHostAddress("127.0.0.1")) << c.localIp;
        fullPass(form);
        ASSERT_TRUE(waitUntil([&] { return pbx.connections() == 2 && pbx.isConnected(); })) << c.localIp;
        EXPECT_EQ(pbx.peerAddress(), QHostAddress(c.peer)) << c.localIp;
        m_rig.stop();
    }
}

} // namespace
