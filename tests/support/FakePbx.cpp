/*
 * Keeps one socket in hand at a time, whether accepted by the server or opened by connectTo():
 * take() makes each new socket the current one and adds everything read on it to m_received. The
 * waits run the event loop through waitUntil and its cap, so reads and connects happen only while
 * a wait, send() or the test spins that loop; write() blocks instead.
 */
#include "support/FakePbx.h"

#include "support/EventWait.h"

#include <QThread>

FakePbx::FakePbx()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Takes every pending connection, since one signal may stand for several; the last one
        // taken stays in hand.
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            take(socket);
    });
}

FakePbx::~FakePbx()
{
    close();
}

bool FakePbx::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void FakePbx::take(QTcpSocket* socket)
{
    // Only the newest socket stays in hand; the earlier one is deleted once control returns to the
    // event loop, and the count still rises.
    if (m_socket)
        m_socket->deleteLater();
    m_socket = socket;
    ++m_connections;
    m_socket->setParent(this);
    // Captures socket rather than m_socket, so bytes a replaced socket reads before its deletion
    // still land in m_received.
    connect(m_socket, &QTcpSocket::readyRead, this, [this, socket] { m_received += socket->readAll(); });
}

bool FakePbx::connectTo(quint16 port)
{
    auto* socket = new QTcpSocket(this);
    take(socket);
    socket->connectToHost(QHostAddress::LocalHost, port);
    // A refused attempt ends in the unconnected state.
    waitUntil([socket] {
        return socket->state() == QAbstractSocket::ConnectedState
            || socket->state() == QAbstractSocket::UnconnectedState;
    });
    return isConnected();
}

bool FakePbx::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool FakePbx::waitForConnection()
{
    return waitUntil([this] { return isConnected(); });
}

void FakePbx::send(const QList<QByteArray>& pieces)
{
    for (const QByteArray& piece : pieces) {
        if (!m_socket)
            return;
        m_socket->write(piece);
        // Waits at most a second per piece, and a failed wait is not reported.
        m_socket->waitForBytesWritten(1000);
        // Gives the piece time to arrive as a read of its own.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    }
}

bool FakePbx::write(const QByteArray& bytes)
{
    if (!m_socket || m_socket->write(bytes) != bytes.size())
        return false;
    // Loops because one wait may return after only part of the buffer has left.
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(5000))
            return false;
    }
    return true;
}

void FakePbx::dropConnection()
{
    if (m_socket)
        m_socket->disconnectFromHost();
}

QHostAddress FakePbx::peerAddress() const
{
    return m_socket ? m_socket->peerAddress() : QHostAddress();
}

void FakePbx::close()
{
    if (m_socket)
        m_socket->disconnectFromHost();
    m_server.close();
}

bool FakePbx::waitForClosed()
{
    return waitUntil([this] { return !m_socket || m_socket->state() == QAbstractSocket::UnconnectedState; });
}

bool FakePbx::waitForReceived(const QByteArray& bytes)
{
    return waitUntil([this, &bytes] { return m_received.contains(bytes); });
}

quint16 FakePbx::freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The probe closes on return, so the port is free only until something else takes it.
    return probe.serverPort();
}
