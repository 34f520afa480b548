#include "reports/shell/UpdateCheck.h"

#include "support/EventWait.h"
#include "support/FakePbx.h"
#include "support/TempRegistry.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <optional>

using namespace Reports;

namespace {

// Builds a complete reply with a Content-Length matching the body and Connection: close; for
// example, the 6-byte body "1.15.0" gives Content-Length: 6.
QByteArray httpResponse(const QByteArray& status, const QByteArray& body)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// An HTTP server (or proxy) on 127.0.0.1 that records each request line and
// gives every request the same answer; an empty answer leaves it hanging.
class HttpStandIn {
public:
    explicit HttpStandIn(QByteArray answer)
        : m_answer(std::move(answer))
    {
        // Listens on a port the system picks, which port() and address() then report.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // Takes every pending socket on each signal, so none is left waiting for a later one.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { respond(socket); });
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/version.txt").arg(port()); }
    const QList<QByteArray>& requestLines() const { return m_requestLines; }

private:
    // A request may arrive over several reads, so this gathers a socket's bytes until the blank
    // line ending the headers arrives. Only then is the first line recorded and the fixed answer
    // written before disconnecting. An empty answer leaves the socket open, so the client waits.
    void respond(QTcpSocket* socket)
    {
        QByteArray& request = m_pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        // Keeps the text up to the first CRLF, for example "GET /version.txt HTTP/1.1".
        m_requestLines.append(request.left(request.indexOf("\r\n")));
        if (m_answer.isEmpty())
            return;
        socket->write(m_answer);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_answer;
    // Bytes received so far for each socket, kept across readyRead calls.
    QHash<QTcpSocket*, QByteArray> m_pending;
    QList<QByteArray> m_requestLines;
};

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override { UpdateAvailable = false; }
    void TearDown() override { UpdateAvailable = false; }

    // Runs one check of a program at version 1.14.0 and returns its outcome.
    std::optional<UpdateOutcome> check(int timeoutMs = 10000)
    {
        UpdateCheck updateCheck(nullptr, QStringLiteral("1.14.0"));
        updateCheck.setTimeoutMs(timeoutMs);
        std::optional<UpdateOutcome> outcome;
        QObject::connect(&updateCheck, &UpdateCheck::finished, [&outcome](const UpdateOutcome& o) { outcome = o; });
        updateCheck.start();
        // The wait is twice the default time-out, so a check that reports only after timing out is
        // still seen. An outcome that never comes leaves the optional empty, and the caller's
        // comparison then fails.
        waitUntil([&] { return outcome.has_value(); }, 20000);
        return outcome;
    }

    TempRegistry m_registry;
};

TEST_F(UpdateCheckTest, ComparesTheFirstLineWithTheProgramsVersion)
{
    // Only the first line counts. It needs at least three dot-separated non-negative numbers, and
    // spaces around them are allowed. The comparison is numeric: 1.9.9 is older than 1.14.0
    // because 9 < 14, although it sorts later as text, and " 1 . 15 . 0 " reads as 1.15.0, which
    // is newer.
    const struct {
        QByteArray body;
        const UpdateOutcome& outcome;
    } rows[] = {
        {"1.14.0", UpdateOutcomes::UpToDate},
        {"1.14.1\r\n", UpdateOutcomes::NewerVersion},
        {"1.15.0", UpdateOutcomes::NewerVersion},
        {"2.0.0", UpdateOutcomes::NewerVersion},
        {"1.9.9", UpdateOutcomes::UpToDate},
        {"1.13.99", UpdateOutcomes::UpToDate},
        {"0.99.0", UpdateOutcomes::UpToDate},
        {" 1 . 15 . 0 \r\n9.9.9", UpdateOutcomes::NewerVersion},
        {"1.14.0\n2.0.0", UpdateOutcomes::UpToDate},
        {"1.15.0.7", UpdateOutcomes::NewerVersion},
        {"1.14", UpdateOutcomes::CheckFailed},
        {"new version", UpdateOutcomes::CheckFailed},
        {"", UpdateOutcomes::CheckFailed},
        {"1.15.0 beta", UpdateOutcomes::CheckFailed},
        {"1.-15.0", UpdateOutcomes::CheckFailed},
        {"\r\n1.15.0", UpdateOutcomes::CheckFailed},
        {"<html><body>Not here</body></html>", UpdateOutcomes::CheckFailed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body.toStdString());
        UpdateAvailable = false;
        // A new server for each row, so requestLines holds only this row's request.
        HttpStandIn server(httpResponse("200 OK", row.body));
        m_registry.setProductValue("UpdateURL", server.address());
        EXPECT_EQ(check(), row.outcome);
        // The global flag follows the outcome and is set only by NewerVersion.
        EXPECT_EQ(UpdateAvailable, row.outcome == UpdateOutcomes::NewerVersion);
        // Each check sends exactly one plain GET for the path of the address.
        EXPECT_EQ(server.requestLines(), QList<QByteArray>{"GET /version.txt HTTP/1.1"});
    }
}

TEST_F(UpdateCheckTest, AFoundUpdateStaysFoundForTheRestOfTheRun)
{
    HttpStandIn newer(httpResponse("200 OK", "1.15.0"));
    m_registry.setProductValue("UpdateURL", newer.address());
    ASSERT_EQ(check(), UpdateOutcomes::NewerVersion);

    // After a newer version has been found, a check that serves the same version still reports
    // NewerVersion.
    HttpStandIn same(httpResponse("200 OK", "1.14.0"));
    m_registry.setProductValue("UpdateURL", same.address());
    EXPECT_EQ(check(), UpdateOutcomes::NewerVersion);

    // A free port with nothing listening, so the fetch fails and reports CheckFailed, yet
    // UpdateAvailable stays set.
    m_registry.setProductValue("UpdateURL", QStringLiteral("http://127.0.0.1:%1/version.txt").arg(FakePbx::freePort()));
    EXPECT_EQ(check(), UpdateOutcomes::CheckFailed);
    EXPECT_TRUE(UpdateAvailable);
}

TEST_F(UpdateCheckTest, SwitchedOffByTheAdministratorOrWithoutAnAddress)
{
    HttpStandIn server(httpResponse("200 OK", "9.0.0"));
    // NoUpdates set to 1 switches the check off even with a valid address. An empty or all-space
    // address does too when NoUpdates is empty or 0. In every row openWebsite also returns false,
    // and no request reaches the server.
    const struct {
        QString noUpdates;
        QString address;
    } rows[] = {
        {"1", server.address()},
        {"", ""},
        {"0", "  "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.noUpdates.toStdString() + " | " + row.address.toStdString());
        m_registry.setProductValue("NoUpdates", row.noUpdates);
        m_registry.setProductValue("UpdateURL", row.address);
        m_registry.setProductValue("WebsiteURL", "http://127.0.0.1/");
        EXPECT_EQ(check(), UpdateOutcomes::SwitchedOff);
        EXPECT_FALSE(UpdateAvailable);
        EXPECT_FALSE(UpdateCheck().openWebsite());
    }
    EXPECT_TRUE(server.requestLines().isEmpty());
}

TEST_F(UpdateCheckTest, FetchesThroughTheProxyOnlyWhenItIsFullySet)
{
    HttpStandIn server(httpResponse("200 OK", "1.15.0"));
    HttpStandIn proxy(httpResponse("200 OK", "1.15.0"));
    // The proxy serves the same reply, so the outcome is the same either way and only the request
    // counts show which server was asked.
    const QString proxyPort = QString::number(proxy.port());
    // The proxy is used only with UseProxy set to 1 and both an address and a port given; spaces
    // around them are accepted.
    const struct {
        QString useProxy;
        QString proxyIp;
        QString proxyPort;
        bool viaProxy;
    } rows[] = {
        {"1", "127.0.0.1", proxyPort, true},
        {"1", " 127.0.0.1 ", " " + proxyPort + " ", true},
        {"1", "127.0.0.1", "", false},
        {"1", "", proxyPort, false},
        {"0", "127.0.0.1", proxyPort, false},
        {"", "127.0.0.1", proxyPort, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE((row.useProxy + " | " + row.proxyIp + " | " + row.proxyPort).toStdString());
        // Counts taken before the check, so the differences below belong to this row alone.
        const qsizetype direct = server.requestLines().size();
        const qsizetype proxied = proxy.requestLines().size();
        m_registry.setProductValue("UpdateURL", server.address());
        m_registry.setProductValue("UseProxy", row.useProxy);
        m_registry.setProductValue("ProxyIP", row.proxyIp);
        m_registry.setProductValue("ProxyPort", row.proxyPort);
        EXPECT_EQ(check(), UpdateOutcomes::NewerVersion);
        EXPECT_EQ(proxy.requestLines().size() - proxied, row.viaProxy ? 1 : 0);
        EXPECT_EQ(server.requestLines().size() - direct, row.viaProxy ? 0 : 1);
        if (row.viaProxy) {
            // Through the proxy, the request line carries the full address instead of just the
            // path.
            EXPECT_EQ(proxy.requestLines().last(), "GET " + server.address().toUtf8() + " HTTP/1.1");
        }
    }
}

TEST_F(UpdateCheckTest, AFailedCheckSaysItCouldNotCheck)
{
    HttpStandIn missing(httpResponse("404 Not Found", "1.15.0"));
    HttpStandIn broken(httpResponse("500 Internal Server Error", "1.15.0"));
    HttpStandIn empty(httpResponse("200 OK", ""));
    HttpStandIn garbage("this is no HTTP at all\r\n\r\n");
    // Never answers, so its row can fail only through the 500 ms time-out.
    HttpStandIn silent("");
    // Each row must fail within 500 ms. The rows cover an error status, an empty body, a reply
    // that is not HTTP, no reply at all, a port with no listener, and a proxy on such a port or
    // with a non-numeric port. They also cover a non-HTTP scheme and an address without a scheme.
    const struct {
        QString address;
        QString useProxy;
        QString proxyPort;
    } rows[] = {
        {missing.address(), "0", ""},
        {broken.address(), "0", ""},
        {empty.address(), "0", ""},
        {garbage.address(), "0", ""},
        {silent.address(), "0", ""},
        {QStringLiteral("http://127.0.0.1:%1/version.txt").arg(FakePbx::freePort()), "0", ""},
        {empty.address(), "1", QString::number(FakePbx::freePort())},
        {empty.address(), "1", "not a port"},
        {"ftp://127.0.0.1/version.txt", "0", ""},
        {"version.txt", "0", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE((row.address + " | " + row.useProxy + " | " + row.proxyPort).toStdString());
        m_registry.setProductValue("UpdateURL", row.address);
        m_registry.setProductValue("UseProxy", row.useProxy);
        m_registry.setProductValue("ProxyIP", "127.0.0.1");
        m_registry.setProductValue("ProxyPort", row.proxyPort);
        EXPECT_EQ(check(500), UpdateOutcomes::CheckFailed);
        EXPECT_FALSE(UpdateAvailable);
    }
    // CheckFailed must read differently from UpToDate for the user.
    EXPECT_NE(UpdateOutcomes::CheckFailed.caption, UpdateOutcomes::UpToDate.caption);
}

TEST_F(UpdateCheckTest, AWindowClosedDuringTheFetchEndsItQuietly)
{
    HttpStandIn silent("");
    m_registry.setProductValue("UpdateURL", silent.address());
    bool reported = false;
    {
        // The scope ends while the request hangs, destroying the UpdateCheck mid-fetch; its
        // finished signal must not fire afterwards.
        UpdateCheck updateCheck;
        QObject::connect(&updateCheck, &UpdateCheck::finished, [&reported] { reported = true; });
        updateCheck.start();
        ASSERT_TRUE(waitUntil([&] { return !silent.requestLines().isEmpty(); }));
        EXPECT_TRUE(updateCheck.isRunning());
    }
    // Lets queued events run before checking that nothing was reported.
    QCoreApplication::processEvents();
    EXPECT_FALSE(reported);
    EXPECT_FALSE(UpdateAvailable);
}

} // namespace
