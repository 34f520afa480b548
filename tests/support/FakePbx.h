#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

// A PBX on 127.0.0.1 for collector tests. As a server (listen()) it waits
// for the collector's site socket to connect; as a client (connectTo()) it
// connects to the collector's listener. send() writes byte pieces one after
// another, letting each leave before the next, so the collector sees them
// as separate reads; received() holds what the collector sent back.
class FakePbx : public QObject {
    Q_OBJECT
public:
    FakePbx();
    ~FakePbx() override;

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    bool connectTo(quint16 port);

    // True once a connection is up (waits for it with the event loop).
    bool waitForConnection();
    bool isConnected() const;

    void send(const QList<QByteArray>& pieces);
    // Writes bytes and waits until they have left, running no other event,
    // so the collector has not read them yet when this returns.
    bool write(const QByteArray& bytes);
    // Ends the connection in hand and, as a server, goes on listening.
    void dropConnection();
    void close();
    // Connections taken so far, and the far end of the one in hand.
    int connections() const { return m_connections; }
    QHostAddress peerAddress() const;
    bool waitForClosed();

    QByteArray received() const { return m_received; }
    bool waitForReceived(const QByteArray& bytes);

    // A TCP port on 127.0.0.1 that nothing listened on a moment ago.
    static quint16 freePort();

private:
    void take(QTcpSocket* socket);

    QTcpServer m_server;
    QTcpSocket* m_socket = nullptr;
    QByteArray m_received;
    int m_connections = 0;
};
