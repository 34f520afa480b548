/*
 * Serves one TCP connection at a time, passing its bytes through a text-mode RecordFramer into a
 * RecordBatch bound to the store, with every record given DefaultSiteID. Each path that reads
 * (data arrival, the peer's close, a forced close, the framer's read-pending hook) holds a
 * RecordBatch::Scope while it reads. m_heard restarts on every non-empty read and decides whether
 * a newcomer may displace the served connection. Every way a connection ends flushes the framer,
 * so its partial record is stored.
 */
#include "collector/Listener.h"

#include "collector/RawStore.h"
#include "collector/RecordFramer.h"
#include "collector/SiteLink.h"
#include "shared/DebugLog.h"
#include "shared/Settings.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace Collector {

namespace {

QString peerName(const QTcpSocket* socket)
{
    QHostAddress address = socket->peerAddress();
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        address = QHostAddress(v4);
    return QStringLiteral("%1:%2").arg(address.toString()).arg(socket->peerPort());
}

} // namespace

Listener::Listener(const CollectorSettings& settings, RawStore& store, DebugLog& log, QObject* parent)
    : QObject(parent), m_settings(settings), m_batch(store), m_log(log)
{
    Winsock2 = new QTcpServer(this);
    Winsock2->setObjectName(QStringLiteral("Winsock2"));
    connect(Winsock2, &QTcpServer::newConnection, this, &Listener::accept);
    m_framer = new RecordFramer(RecordFramer::Link::Text, this);
    m_framer->setReadPending([this] {
        RecordBatch::Scope scope(m_batch);
        readToEnd();
    });
    connect(m_framer, &RecordFramer::recordReady, this, [this](const QString& record, const QDateTime& when) {
        m_batch.add({DefaultSiteID, record, when});
    });
}

Listener::~Listener() = default;

bool Listener::listen(quint16 port, QString* error)
{
    if (Winsock2->isListening() || Winsock2->listen(QHostAddress::Any, port))
        return true;
    if (error)
        *error = Winsock2->errorString();
    return false;
}

void Listener::close()
{
    Winsock2->close();
    closeConnection();
}

void Listener::refuse(QTcpSocket* socket, const QString& why)
{
    m_log.write(QStringLiteral("Listener refused %1: %2").arg(peerName(socket), why));
    socket->abort();
    socket->deleteLater();
}

void Listener::accept()
{
    // Every pending connection is taken here, since one newConnection signal may stand for
    // several.
    while (QTcpSocket* socket = Winsock2->nextPendingConnection()) {
        if (!m_settings.isListenPeer(socket->peerAddress())) {
            refuse(socket, QStringLiteral("not one of %1").arg(Settings::name(Setting::ListenPeers)));
            continue;
        }
        if (m_connection) {
            // With the default 60000 ms, a connection that has sent nothing for 60 s gives way to
            // the newcomer.
            if (!m_heard.hasExpired(m_silenceLimitMs)) {
                refuse(socket, QStringLiteral("%1 is connected").arg(peerName(m_connection)));
                continue;
            }
            m_log.write(QStringLiteral("Listener closed %1: nothing received for %2 s while %3 asked to connect")
                            .arg(peerName(m_connection))
                            .arg(m_heard.elapsed() / 1000)
                            .arg(peerName(socket)));
            closeConnection();
        }
        if (m_settings.ListenPeers.trimmed().isEmpty())
            m_log.write(QStringLiteral("Listener accepted %1").arg(peerName(socket)));
        m_connection = socket;
        m_heard.start();
        connect(socket, &QTcpSocket::readyRead, this, &Listener::dataArrival);
        connect(socket, &QTcpSocket::disconnected, this, &Listener::closed);
        // Reads at once whatever arrived before readyRead was connected.
        dataArrival();
    }
}

void Listener::dataArrival()
{
    if (!m_connection)
        return;
    RecordBatch::Scope scope(m_batch);
    const QByteArray read = m_connection->readAll();
    // An empty read leaves m_heard alone, so a readyRead without bytes does not keep a silent peer
    // counted as heard.
    if (read.isEmpty())
        return;
    m_heard.start();
    m_framer->receive(read);
}

void Listener::closed()
{
    RecordBatch::Scope scope(m_batch);
    dataArrival();
    m_framer->flush();
    if (m_connection)
        m_connection->deleteLater();
    m_connection = nullptr;
}

void Listener::readToEnd()
{
    QTcpSocket* socket = m_connection;
    if (!socket)
        return;
    // A peer's close seen here ends the connection as usual.
    dataArrival();
    // A readyRead emitted inside waitForReadyRead runs dataArrival, and a close seen there runs
    // closed(), which nulls m_connection and ends the loop.
    while (m_connection == socket && socket->state() == QAbstractSocket::ConnectedState
           && socket->waitForReadyRead(0)) {
    }
}

void Listener::closeConnection()
{
    // With no connection, for example after closed() ran, the framer may still hold a partial
    // record.
    if (!m_connection) {
        m_framer->flush();
        return;
    }
    RecordBatch::Scope scope(m_batch);
    QTcpSocket* socket = m_connection;
    readToEnd();
    m_framer->flush();
    // If readToEnd saw the peer close, closed() has already released the socket. Otherwise the
    // signals are disconnected first, so that abort's disconnected signal does not run closed()
    // again.
    if (m_connection == socket) {
        disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
        m_connection = nullptr;
    }
}

} // namespace Collector
