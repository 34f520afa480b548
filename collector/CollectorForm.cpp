#include "collector/CollectorForm.h"

#include "collector/CdrPoll.h"
#include "collector/RawStore.h"
#include "platform/Ansi.h"
#include "shared/DebugLog.h"
#include "shared/modReg.h"

#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// Records framed while an event runs are stored together when it ends.
class CollectorForm::Batch {
public:
    explicit Batch(CollectorForm& form) : m_form(form) { ++m_form.m_batchDepth; }
    ~Batch()
    {
        if (--m_form.m_batchDepth > 0 || m_form.m_batch.isEmpty())
            return;
        const QList<CapturedRecord> rows = std::exchange(m_form.m_batch, {});
        m_form.m_store.StoreChunk(rows);
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

private:
    CollectorForm& m_form;
};

namespace {

QTimer* makeTimer(const char* name, QObject* parent)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(CollectorForm::kTimerIntervalMs);
    timer->start();
    return timer;
}

// MITINT is read at every use, so a change takes effect without a restart.
RecordFramer::Link siteLinkKind()
{
    return readProductValue(QStringLiteral("MITINT")) == QLatin1String("1") ? RecordFramer::Link::Framed
                                                                            : RecordFramer::Link::Text;
}

} // namespace

CollectorForm::CollectorForm(const QString& collectorFolder, RawStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_serialTable(ReplyTable::load(collectorFolder, ReplyTable::kSerialFile))
    , m_networkTable(ReplyTable::load(collectorFolder, ReplyTable::kNetworkFile))
{
    setObjectName(QStringLiteral("Form1"));
    for (int p = 0; p < kSiteSockets; ++p) {
        auto* socket = new QTcpSocket(this);
        socket->setObjectName(QStringLiteral("Winsock1"));
        socket->setProperty("Index", p);
        connect(socket, &QTcpSocket::readyRead, this, [this, p] { siteDataArrival(p); });
        connect(socket, &QTcpSocket::disconnected, this, [this, p] { siteClosed(p); });
        connect(socket, &QTcpSocket::connected, this, [this, p] { siteConnected(p); });
        Winsock1[p] = socket;
        auto* timeout = new QTimer(this);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, this, [this, p] { connectTimedOut(p); });
        m_connectTimers[p] = timeout;
    }
    Winsock2 = new QTcpServer(this);
    Winsock2->setObjectName(QStringLiteral("Winsock2"));
    connect(Winsock2, &QTcpServer::newConnection, this, &CollectorForm::acceptListenerConnection);
    MSComm1 = new QSerialPort(this);
    MSComm1->setObjectName(QStringLiteral("MSComm1"));
    connect(MSComm1, &QSerialPort::readyRead, this, &CollectorForm::serialDataArrival);
    connect(MSComm1, &QSerialPort::errorOccurred, this, &CollectorForm::serialError);
    m_serialFramer = makeFramer(RecordFramer::Link::Raw, kListenerSiteID);
    m_serialRetry = new QTimer(this);
    m_serialRetry->setSingleShot(true);
    m_serialRetry->setInterval(kSerialRetryMs);
    connect(m_serialRetry, &QTimer::timeout, this, &CollectorForm::openSerialPort);
    Timer2 = makeTimer("Timer2", this);
    tmrSockCheck = makeTimer("tmrSockCheck", this);
    connect(Timer2, &QTimer::timeout, this, &CollectorForm::Timer2_Timer);
    connect(tmrSockCheck, &QTimer::timeout, this, &CollectorForm::tmrSockCheck_Timer);
}

CollectorForm::~CollectorForm() = default;

void CollectorForm::log(const QString& line)
{
    if (m_log)
        m_log->write(line);
}

void CollectorForm::SetSock(int position, const QString& address, const QString& port)
{
    if (position < 0 || position >= kSiteSockets)
        return;
    connectSite(position, address, port, {}, false);
}

void CollectorForm::connectSite(int position, const QString& address, const QString& port,
                                const QByteArray& sendOnConnect, bool bindLocal)
{
    closeSite(position);
    bool ok = false;
    const quint16 number = port.trimmed().toUShort(&ok);
    if (!ok || number == 0)
        return;
    QTcpSocket* socket = Winsock1[position];
    if (bindLocal && !LocalIP.trimmed().isEmpty()) {
        // An address that is none of this machine's leaves the socket unbound.
        const QHostAddress local(LocalIP.trimmed());
        if (local.isNull() || !socket->bind(local, 0))
            socket->abort();
    }
    m_sendOnConnect[position] = sendOnConnect;
    socket->connectToHost(address.trimmed(), number);
    m_connectTimers[position]->start(m_connectTimeoutMs);
}

void CollectorForm::closeSite(int position)
{
    Batch batch(*this);
    m_connectTimers[position]->stop();
    m_sendOnConnect[position].clear();
    // What the PBX sent before the close is stored, a partial record as it stands.
    if (Winsock1[position]->bytesAvailable() > 0)
        siteDataArrival(position);
    if (m_siteFramers[position])
        m_siteFramers[position]->flush();
    Winsock1[position]->abort();
}

void CollectorForm::siteConnected(int position)
{
    m_connectTimers[position]->stop();
    const QByteArray bytes = std::exchange(m_sendOnConnect[position], {});
    if (!bytes.isEmpty())
        Winsock1[position]->write(bytes);
}

void CollectorForm::connectTimedOut(int position)
{
    QTcpSocket* socket = Winsock1[position];
    if (socket->state() == QAbstractSocket::ConnectedState)
        return;
    m_sendOnConnect[position].clear();
    socket->abort();
    log(QStringLiteral("Site %1 did not connect; tried again at the next check").arg(SiteLinkTable[position].SiteID));
}

QByteArray CollectorForm::connectCharacter(const QString& cmdCon)
{
    const QString text = cmdCon.trimmed();
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (text.isEmpty() || !ok || number < 0 || number >= 256)
        return {};
    return QByteArray(1, char(int(number)));
}

void CollectorForm::reconnect(int position, bool sendCmdCon)
{
    QByteArray sendOnConnect;
    if (readProductValue(QStringLiteral("MITINT")) == QLatin1String("1"))
        sendOnConnect = MitelStartMessage;
    else if (sendCmdCon)
        sendOnConnect = connectCharacter(CmdCon);
    const SiteLink& site = SiteLinkTable[position];
    connectSite(position, site.SwitchIP, site.SwitchPort, sendOnConnect, true);
}

void CollectorForm::ReconnectSite(int position)
{
    if (position < 0 || position >= kSiteSockets)
        return;
    closeSite(position);
    writeProductValue(QStringLiteral("FeedOn"), QStringLiteral("1"));
    if (SiteLinkTable[position].PTDatabase != QLatin1String("0")) {
        PollCdrTable(position);
        return;
    }
    reconnect(position, false);
}

void CollectorForm::PollCdrTable(int position)
{
    if (position < 0 || position >= kSiteLinks)
        return;
    const SiteLink& site = SiteLinkTable[position];
    const CdrPoll::Result result = CdrPoll::poll(site, m_store);
    if (!result.ok())
        log(QStringLiteral("Call records of site %1 not copied: %2").arg(site.SiteID, result.error));
}

void CollectorForm::tmrSockCheck_Timer()
{
    const int sockets = qMin<int>(SiteCount, kSiteSockets);
    for (int p = 0; p < sockets; ++p) {
        const QAbstractSocket::SocketState state = Winsock1[p]->state();
        if (state == QAbstractSocket::UnconnectedState || state == QAbstractSocket::BoundState
            || state == QAbstractSocket::ClosingState)
            ReconnectSite(p);
    }
}

void CollectorForm::Timer2_Timer()
{
    if (++FullPassCounter < kFullPassTicks)
        return;
    for (int p = 0; p < qMin<int>(SiteCount, kSiteSockets); ++p)
        closeSite(p);
    writeProductValue(QStringLiteral("FeedOn"), QStringLiteral("1"));
    for (int p = 0; p < qMin<int>(SiteCount, kSiteLinks); ++p) {
        if (SiteLinkTable[p].PTDatabase != QLatin1String("0"))
            PollCdrTable(p);
        else if (p < kSiteSockets)
            reconnect(p, true);
    }
    FullPassCounter = 0;
}

void CollectorForm::openSerialPort()
{
    if (!m_serialSettingsRead) {
        m_serialSettingsRead = true;
        QString error;
        m_serialSettings = SerialSettings::read(&error);
        if (!m_serialSettings) {
            log(QStringLiteral("Serial port not opened: %1").arg(error));
            qWarning("orvane_collector: the serial port is not opened: %s", qPrintable(error));
        }
    }
    if (!m_serialSettings || MSComm1->isOpen() || m_serialRetry->isActive())
        return;
    MSComm1->setPortName(m_serialSettings->device);
    if (MSComm1->open(QIODevice::ReadWrite)) {
        // A setting the device refuses is logged; the port is read all the
        // same, since trying again would give the same answer.
        QString error;
        if (!m_serialSettings->apply(*MSComm1, &error)) {
            const QString text = QStringLiteral("Serial port %1 (%2): %3")
                                     .arg(m_serialSettings->device, m_serialSettings->lineSettings, error);
            log(text);
            qWarning("orvane_collector: %s", qPrintable(text));
        }
        return;
    }
    const QString error = MSComm1->errorString();
    MSComm1->close();
    const QString text = QStringLiteral("Serial port %1 (%2) not opened, tried again in a minute: %3")
                             .arg(m_serialSettings->device, m_serialSettings->lineSettings, error);
    log(text);
    qWarning("orvane_collector: %s", qPrintable(text));
    m_serialRetry->start();
}

void CollectorForm::serialDataArrival()
{
    Batch batch(*this);
    const QByteArray read = MSComm1->readAll();
    // A prompt is answered per character; the other characters make up records.
    QByteArray kept;
    for (const QByteArray& chunk : m_serialFramer->chunks(read)) {
        for (const char c : chunk) {
            const QString reply = LookupReply(m_serialTable, QString(Ansi::character(uchar(c))));
            if (reply.isEmpty())
                kept.append(c);
            else
                MSComm1->write(Ansi::fromUnicode(reply));
        }
    }
    m_serialFramer->frame(kept);
}

void CollectorForm::serialError()
{
    if (MSComm1->error() != QSerialPort::ResourceError)
        return;
    // The device went away: keep what came, and open it again when it is back.
    {
        Batch batch(*this);
        m_serialFramer->flush();
    }
    const QString text = QStringLiteral("Serial port %1 lost, tried again in a minute: %2")
                             .arg(MSComm1->portName(), MSComm1->errorString());
    MSComm1->close();
    log(text);
    qWarning("orvane_collector: %s", qPrintable(text));
    m_serialRetry->start();
}

RecordFramer* CollectorForm::siteFramer(int position) const
{
    return position >= 0 && position < kSiteSockets ? m_siteFramers[position] : nullptr;
}

RecordFramer* CollectorForm::makeFramer(RecordFramer::Link link, const QString& siteId)
{
    auto* framer = new RecordFramer(link, this);
    connect(framer, &RecordFramer::recordReady, this,
            [this, siteId](const QString& record, const QDateTime& when) { received(siteId, record, when); });
    return framer;
}

RecordFramer* CollectorForm::framerFor(int position, RecordFramer::Link link)
{
    RecordFramer*& framer = m_siteFramers[position];
    if (framer && framer->link() != link) {
        framer->flush();
        delete framer;
        framer = nullptr;
    }
    if (!framer)
        framer = makeFramer(link, SiteLinkTable[position].SiteID);
    return framer;
}

void CollectorForm::received(const QString& siteId, const QString& record, const QDateTime& when)
{
    const CapturedRecord row{siteId, record, when};
    if (m_batchDepth > 0)
        m_batch.append(row);
    else
        m_store.StoreChunk({row});
}

void CollectorForm::handleChunk(QTcpSocket* socket, RecordFramer* framer, const QByteArray& chunk)
{
    const QString reply = LookupReply(m_networkTable, Ansi::toUnicode(chunk));
    if (!reply.isEmpty()) {
        socket->write(Ansi::fromUnicode(reply));
        return;
    }
    if (!IPCommands.isEmpty() && !IpCommandSent) {
        const QString command = ipCommandText(IPCommands);
        if (!command.isEmpty())
            socket->write(Ansi::fromUnicode(command));
        IpCommandSent = true;
    }
    framer->frame(chunk);
}

void CollectorForm::siteDataArrival(int position)
{
    Batch batch(*this);
    QTcpSocket* socket = Winsock1[position];
    const QByteArray read = socket->readAll();
    if (read.isEmpty())
        return;
    RecordFramer* framer = framerFor(position, siteLinkKind());
    for (const QByteArray& chunk : framer->chunks(read))
        handleChunk(socket, framer, chunk);
}

void CollectorForm::siteClosed(int position)
{
    Batch batch(*this);
    if (Winsock1[position]->bytesAvailable() > 0)
        siteDataArrival(position);
    if (RecordFramer* framer = m_siteFramers[position])
        framer->flush();
}

bool CollectorForm::startListening(quint16 port, QString* error)
{
    m_listenPort = port;
    m_listening = true;
    if (m_listenConnection)
        return true; // listens again once the connection in hand ends
    if (Winsock2->isListening() || Winsock2->listen(QHostAddress::Any, port))
        return true;
    if (error)
        *error = Winsock2->errorString();
    return false;
}

void CollectorForm::closeListener()
{
    m_listening = false;
    Winsock2->close();
    if (m_listenConnection)
        m_listenConnection->disconnectFromHost();
}

void CollectorForm::relisten()
{
    if (!m_listening || m_listenConnection || Winsock2->isListening())
        return;
    if (!Winsock2->listen(QHostAddress::Any, m_listenPort))
        QTimer::singleShot(kRelistenIntervalMs, this, &CollectorForm::relisten);
}

void CollectorForm::acceptListenerConnection()
{
    QTcpSocket* connection = Winsock2->nextPendingConnection();
    if (!connection)
        return;
    if (m_listenConnection) {
        // One PBX at a time: a request queued before the listener closed.
        connection->abort();
        connection->deleteLater();
        return;
    }
    // Nothing else is accepted while this connection lasts.
    Winsock2->close();
    m_listenConnection = connection;
    if (!m_listenFramer)
        m_listenFramer = makeFramer(RecordFramer::Link::Text, kListenerSiteID);
    connect(connection, &QTcpSocket::readyRead, this, &CollectorForm::listenerDataArrival);
    connect(connection, &QTcpSocket::disconnected, this, &CollectorForm::listenerClosed);
    if (connection->bytesAvailable() > 0)
        listenerDataArrival();
}

void CollectorForm::listenerDataArrival()
{
    Batch batch(*this);
    if (m_listenConnection)
        m_listenFramer->receive(m_listenConnection->readAll());
}

void CollectorForm::listenerClosed()
{
    {
        Batch batch(*this);
        listenerDataArrival();
        m_listenFramer->flush();
    }
    if (m_listenConnection)
        m_listenConnection->deleteLater();
    m_listenConnection = nullptr;
    relisten();
}

void CollectorForm::flushAll()
{
    Batch batch(*this);
    for (int p = 0; p < kSiteSockets; ++p) {
        if (Winsock1[p]->bytesAvailable() > 0)
            siteDataArrival(p);
        if (m_siteFramers[p])
            m_siteFramers[p]->flush();
    }
    if (m_listenConnection && m_listenConnection->bytesAvailable() > 0)
        listenerDataArrival();
    if (m_listenFramer)
        m_listenFramer->flush();
    if (MSComm1->isOpen() && MSComm1->bytesAvailable() > 0)
        serialDataArrival();
    m_serialFramer->flush();
}

void CollectorForm::closeLinks()
{
    for (int p = 0; p < kSiteSockets; ++p) {
        m_connectTimers[p]->stop();
        m_sendOnConnect[p].clear();
        Winsock1[p]->abort();
    }
    closeListener();
    m_serialRetry->stop();
    MSComm1->close();
}
