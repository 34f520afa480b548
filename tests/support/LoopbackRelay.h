#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 (or another loopback address) to a server's port: each connection made to
// port() gets one of its own to the server, and a thread of the relay hands
// what either side sends to the derived class, which passes it on, holds it
// back or cuts the link. A derived class calls start() at the end of its
// constructor and stop() at the start of its destructor.
class LoopbackRelay {
public:
    explicit LoopbackRelay(quint16 serverPort);
    // Listening at a port of another loopback address (such as the server's
    // own port on 127.0.0.2), where a program that takes only a host name
    // can be pointed.
    LoopbackRelay(quint16 serverPort, const char* listenAddress, quint16 listenPort);
    virtual ~LoopbackRelay();
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;

    quint16 port() const { return m_port; }

protected:
    // A connection and its own to the server; a side closed is -1. A link
    // goes once both are.
    struct Link {
        virtual ~Link() = default;
        int client = -1;
        int server = -1;
    };

    void start();
    void stop();

    virtual std::unique_ptr<Link> newLink() { return std::make_unique<Link>(); }
    // Whether a connection just taken is passed on; one that is not is
    // closed at once, before the server hears of it.
    virtual bool admit() { return true; }
    // A side has bytes to read, or has ended (read() gives nothing).
    virtual void fromClient(Link& link) = 0;
    virtual void fromServer(Link& link) = 0;

    static QByteArray read(int fd);
    static void send(int fd, const QByteArray& bytes);
    static void close(int& fd);
    static void closeBoth(Link& link);

private:
    void run();
    void accept();

    quint16 m_serverPort;
    quint16 m_port = 0;
    int m_listen = -1;
    std::vector<std::unique_ptr<Link>> m_links; // the relay thread's own
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
};
