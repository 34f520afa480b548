/*
 * Runs the twelve site sockets and the two one-minute timers of the site links. Each socket's
 * signals reach handlers through lambdas that capture its position. Each position also has its own
 * bytes to send on connect, its own connect time-out timer and a framer made at its first data.
 * Received data is cut into chunks: a chunk that is an IP.DAT prompt is answered, and the others
 * are framed into records added to the shared batch with the site's ID. Sites with an external
 * call-record table are copied through CdrPoll instead of connected.
 */
#include "collector/SiteLinks.h"

#include "collector/CdrPoll.h"
#include "platform/Ansi.h"
#include "shared/DebugLog.h"
#include "shared/ExternalCdrSystems.h"
#include "shared/Settings.h"

#include <QTcpSocket>
#include <QTimer>

namespace Collector {

namespace {

// Both timers start at construction, each firing every kTimerIntervalMs.
QTimer* makeTimer(const char* name, QObject* parent)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(SiteLinks::kTimerIntervalMs);
    timer->start();
    return timer;
}

void writeFeedOn()
{
    // A failed FeedOn write is only warned about; the reconnection or poll still goes ahead.
    if (Settings::write(Setting::FeedOn, true) != 0)
        qWarning("orvane_collector: %s", qPrintable(Settings::notWritten(Setting::FeedOn)));
}

} // namespace

SiteLinks::SiteLinks(const QString& collectorFolder, const CollectorSettings& settings, const ReplyTable& networkTable,
                     RawStore& store, DebugLog& log, QObject* parent)
    : QObject(parent), m_settings(settings), m_replies(networkTable), m_store(store), m_cdrKept(collectorFolder), m_batch(store), m_log(log)
{
    // Only positions 0 to 11 get sockets; position 12 can hold a site, but only its external table
    // is ever polled.
    for (int p = 0; p < kSiteSockets; ++p) {
        auto* socket = new QTcpSocket(this);
        socket->setObjectName(QStringLiteral("Winsock1"));
        socket->setProperty("Index", p);
        connect(socket, &QTcpSocket::readyRead, this, [this, p] { dataArrival(p); });
        connect(socket, &QTcpSocket::disconnected, this, [this, p] { closed(p); });
        connect(socket, &QTcpSocket::connected, this, [this, p] { connected(p); });
        Winsock1[p] = socket;
        auto* timeout = new QTimer(this);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, this, [this, p] { connectTimedOut(p); });
        m_connectTimers[p] = timeout;
    }
    Timer2 = makeTimer("Timer2", this);
    tmrSockCheck = makeTimer("tmrSockCheck", this);
    connect(Timer2, &QTimer::timeout, this, &SiteLinks::Timer2_Timer);
    connect(tmrSockCheck, &QTimer::timeout, this, &SiteLinks::tmrSockCheck_Timer);
}

SiteLinks::~SiteLinks() = default;

void SiteLinks::setSiteCount(int count)
{
    m_siteCount = count;
}

void SiteLinks::setSite(int position, const SiteLink& site)
{
    // A site with an external table is only kept here; its socket is left as it is.
    if (position < 0 || position >= kSiteLinks)
        return;
    m_sites[position] = site;
    if (ExternalCdrSystems::isNone(site.PTDatabase))
        SetSock(position, site.SwitchIP, site.SwitchPort);
}

void SiteLinks::SetSock(int position, const QString& address, const QString& port)
{
    if (position < 0 || position >= kSiteSockets)
        return;
    // Unlike reconnect, this path sends nothing on connect and does not bind to LocalIP.
    connectSite(position, address, port, {}, false);
}

void SiteLinks::connectSite(int position, const QString& address, const QString& port,
                            const QByteArray& sendOnConnect, bool bindLocal)
{
    // The earlier connection of this position is stored and ended first, so a port that does not
    // parse leaves the socket closed.
    closeSite(position);
    bool ok = false;
    const quint16 number = port.trimmed().toUShort(&ok);
    // A port outside 1 to 65535 leaves the socket unconnected, and the next socket check tries
    // again through reconnect.
    if (!ok || number == 0)
        return;
    QTcpSocket* socket = Winsock1[position];
    const QString localIp = m_settings.LocalIP.trimmed();
    if (bindLocal && !localIp.isEmpty()) {
        // An address that is none of this machine's leaves the socket unbound.
        const QHostAddress local(localIp);
        if (local.isNull() || !socket->bind(local, 0))
            socket->abort();
    }
    // Kept per position: connected() sends and clears it, while closeSite and the time-out drop
    // it.
    m_sendOnConnect[position] = sendOnConnect;
    socket->connectToHost(address.trimmed(), number);
    // The time-out counts from the start of the attempt; connected() stops it.
    m_connectTimers[position]->start(m_connectTimeoutMs);
}

void SiteLinks::readToEnd(int position)
{
    QTcpSocket* socket = Winsock1[position];
    // What Qt has buffered, then what the system still holds for the socket,
    // until a read would block; a peer's close seen here is handled as one.
    if (socket->bytesAvailable() > 0)
        dataArrival(position);
    // waitForReadyRead(0) does not block, and each true return has already passed the data to
    // dataArrival through readyRead, so the loop body is empty.
    while (socket->state() == QAbstractSocket::ConnectedState && socket->waitForReadyRead(0)) {
    }
}

void SiteLinks::closeSite(int position)
{
    RecordBatch::Scope scope(m_batch);
    m_connectTimers[position]->stop();
    // Cleared so bytes meant for an earlier attempt are never sent on a later one.
    m_sendOnConnect[position].clear();
    // What the PBX sent before the close is stored, a partial record as it stands.
    readToEnd(position);
    // A socket that never received data has no framer yet.
    if (m_framers[position])
        m_framers[position]->flush();
    // abort leaves the socket unconnected at once and drops unsent bytes, so a reconnect can
    // follow directly.
    Winsock1[position]->abort();
}

void SiteLinks::close()
{
    RecordBatch::Scope scope(m_batch);
    for (int p = 0; p < kSiteSockets; ++p)
        closeSite(p);
}

void SiteLinks::connected(int position)
{
    m_connectTimers[position]->stop();
    // exchange takes and clears the bytes, so a second connected signal sends nothing.
    const QByteArray bytes = std::exchange(m_sendOnConnect[position], {});
    if (!bytes.isEmpty())
        Winsock1[position]->write(bytes);
}

void SiteLinks::connectTimedOut(int position)
{
    QTcpSocket* socket = Winsock1[position];
    // A connection that opened just as the timer fired is kept.
    if (socket->state() == QAbstractSocket::ConnectedState)
        return;
    m_sendOnConnect[position].clear();
    socket->abort();
    // The aborted socket is unconnected, which the next tmrSockCheck tick takes as down.
    m_log.write(QStringLiteral("Site %1 did not connect; tried again at the next check").arg(m_sites[position].SiteID));
}

QByteArray SiteLinks::connectCharacter(const QString& cmdCon)
{
    const QString text = cmdCon.trimmed();
    bool ok = false;
    const double number = text.toDouble(&ok);
    // "13" gives the single byte 13 and "65.7" gives 65, because the fraction is cut; "-1", "256",
    // "x" and blank text give nothing.
    if (text.isEmpty() || !ok || number < 0 || number >= 256)
        return {};
    return QByteArray(1, char(int(number)));
}

void SiteLinks::reconnect(int position, bool sendCmdCon)
{
    QByteArray sendOnConnect;
    // A framed link gets the start message even when sendCmdCon is false, so socket-check
    // reconnections send it too.
    if (m_settings.framedLink())
        sendOnConnect = MitelStartMessage;
    else if (sendCmdCon)
        sendOnConnect = connectCharacter(m_settings.CmdCon);
    const SiteLink& site = m_sites[position];
    connectSite(position, site.SwitchIP, site.SwitchPort, sendOnConnect, true);
}

void SiteLinks::ReconnectSite(int position)
{
    if (position < 0 || position >= kSiteSockets)
        return;
    // Whatever the socket held is stored and the socket aborted before either path is taken.
    closeSite(position);
    writeFeedOn();
    if (!ExternalCdrSystems::isNone(m_sites[position].PTDatabase)) {
        PollCdrTable(position);
        return;
    }
    reconnect(position, false);
}

void SiteLinks::PollCdrTable(int position)
{
    if (position < 0 || position >= kSiteLinks)
        return;
    const SiteLink& site = m_sites[position];
    // A read error of the kept marks is logged once it is taken, and the poll still goes on.
    if (const QString unread = m_cdrKept.takeReadError(); !unread.isEmpty())
        m_log.write(QStringLiteral("The marks of call records left in cdr tables are lost: ") + unread);
    const CdrPoll::Result result = CdrPoll::poll(site, m_store, m_cdrKept);
    // A failed copy is only logged; a later timer tick tries again.
    if (!result.ok())
        m_log.write(QStringLiteral("Call records of site %1 not copied: %2").arg(site.SiteID, result.error));
}

void SiteLinks::tmrSockCheck_Timer()
{
    // Only the first siteCount positions are checked, at most twelve; a site with an external
    // table keeps an unconnected socket, so each tick polls its table.
    const int sockets = qMin(m_siteCount, kSiteSockets);
    for (int p = 0; p < sockets; ++p) {
        const QAbstractSocket::SocketState state = Winsock1[p]->state();
        // Host lookup and connecting states are left alone; an attempt that hangs is ended by its
        // connect timer instead.
        if (state == QAbstractSocket::UnconnectedState || state == QAbstractSocket::BoundState
            || state == QAbstractSocket::ClosingState)
            ReconnectSite(p);
    }
}

void SiteLinks::Timer2_Timer()
{
    // With kFullPassTicks 100 and a one-minute interval, ticks 1 to 99 return here and the 100th
    // runs the pass, about every 100 minutes.
    if (++m_fullPassCounter < kFullPassTicks)
        return;
    {
        RecordBatch::Scope scope(m_batch);
        // Every socket is stored and closed within one scope before any of them reconnects.
        for (int p = 0; p < qMin(m_siteCount, kSiteSockets); ++p)
            closeSite(p);
    }
    writeFeedOn();
    // Position 12 is reached here, but only for a table poll, since sockets stop at kSiteSockets.
    for (int p = 0; p < qMin(m_siteCount, kSiteLinks); ++p) {
        if (!ExternalCdrSystems::isNone(m_sites[p].PTDatabase))
            PollCdrTable(p);
        else if (p < kSiteSockets)
            reconnect(p, true);
    }
    // Reset after the pass whether or not any reconnection or poll failed.
    m_fullPassCounter = 0;
}

RecordFramer* SiteLinks::framer(int position) const
{
    return position >= 0 && position < kSiteSockets ? m_framers[position] : nullptr;
}

RecordFramer* SiteLinks::framerFor(int position, RecordFramer::Link link)
{
    // A reference into m_framers, so a framer made or dropped here is what later calls find.
    RecordFramer*& framer = m_framers[position];
    // The kind changes when MITINT changes; the old framer's partial record is flushed under the
    // old kind before a new framer takes over.
    if (framer && framer->link() != link) {
        framer->flush();
        // Later: this read may be one its idle timer asked for.
        framer->deleteLater();
        framer = nullptr;
    }
    if (!framer) {
        framer = new RecordFramer(link, this);
        framer->setReadPending([this, position] {
            RecordBatch::Scope scope(m_batch);
            readToEnd(position);
        });
        // The ID is copied when the framer is made, so a later setSite with a new ID reaches only
        // a framer made after it.
        const QString siteId = m_sites[position].SiteID;
        connect(framer, &RecordFramer::recordReady, this, [this, siteId](const QString& record, const QDateTime& when) {
            m_batch.add({siteId, record, when});
        });
    }
    return framer;
}

void SiteLinks::handleChunk(QTcpSocket* socket, RecordFramer* framer, const QByteArray& chunk)
{
    // The whole chunk, decoded with Ansi, must equal a prompt; a prompt is answered and never
    // framed.
    const QString reply = LookupReply(m_replies, Ansi::toUnicode(chunk));
    if (!reply.isEmpty()) {
        socket->write(Ansi::fromUnicode(reply));
        return;
    }
    // m_ipCommandSent is one flag for all sockets, so the command goes out once after start, on
    // whichever socket first gets a chunk that is not a prompt, and not after reconnects.
    if (!m_settings.IPCommands.isEmpty() && !m_ipCommandSent) {
        const QString command = ipCommandText(m_settings.IPCommands);
        if (!command.isEmpty())
            socket->write(Ansi::fromUnicode(command));
        // Set even when the command text is empty, so an unknown IPCommands value is not looked up
        // again.
        m_ipCommandSent = true;
    }
    framer->frame(chunk);
}

void SiteLinks::dataArrival(int position)
{
    RecordBatch::Scope scope(m_batch);
    QTcpSocket* socket = Winsock1[position];
    const QByteArray read = socket->readAll();
    // An empty read creates no framer.
    if (read.isEmpty())
        return;
    // MITINT is read at every receive event, so a change takes effect without a restart.
    RecordFramer* framer = framerFor(position, m_settings.framedLink() ? RecordFramer::Link::Framed : RecordFramer::Link::Text);
    for (const QByteArray& chunk : framer->chunks(read))
        handleChunk(socket, framer, chunk);
}

void SiteLinks::closed(int position)
{
    RecordBatch::Scope scope(m_batch);
    // Data still buffered when the peer closes is read first, so the flush includes it; the
    // unconnected socket is then reconnected by tmrSockCheck.
    if (Winsock1[position]->bytesAvailable() > 0)
        dataArrival(position);
    if (RecordFramer* framer = m_framers[position])
        framer->flush();
}

} // namespace Collector
