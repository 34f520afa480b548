/*
 * Implements the relay's sockets. The constructor binds and listens. start() runs run() on a
 * thread that polls the listening socket and both sides of every link every 50 ms, hands each
 * ready side to the derived class's fromClient() or fromServer(), drops links whose two sides are
 * both closed, and accepts new connections last. While that thread runs, m_links is used only by
 * it; the destructor stops the thread before closing any sides that are left.
 */
#include "support/LoopbackRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

LoopbackRelay::LoopbackRelay(quint16 serverPort)
    : LoopbackRelay(serverPort, "127.0.0.1", 0)
{
}

LoopbackRelay::LoopbackRelay(quint16 serverPort, const char* listenAddress, quint16 listenPort)
    : m_serverPort(serverPort)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(listenPort);
    ::inet_pton(AF_INET, listenAddress, &address.sin_addr);
    // A fixed port is taken again while connections of an earlier relay there wait out their close.
    const int reuse = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    socklen_t length = sizeof address;
    // With port 0 the kernel picks a free port and getsockname reads it back; if any step fails,
    // port() stays 0.
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_listen, 8) == 0
        && ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

LoopbackRelay::~LoopbackRelay()
{
    stop();
    for (const std::unique_ptr<Link>& link : m_links)
        closeBoth(*link);
    ::close(m_listen);
}

void LoopbackRelay::start()
{
    m_thread = std::thread([this] { run(); });
}

void LoopbackRelay::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

QByteArray LoopbackRelay::read(int fd)
{
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // End of stream and errors both give an empty array, which the derived class takes as the side
    // having ended.
    return n > 0 ? QByteArray(buffer, n) : QByteArray();
}

void LoopbackRelay::send(int fd, const QByteArray& bytes)
{
    // write may take only part of the bytes, so it is repeated; it gives up on an error or on a
    // side already closed (-1).
    for (qsizetype done = 0; fd >= 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

void LoopbackRelay::close(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    // Setting -1 makes a second close do nothing and lets run() see that the side is gone.
    fd = -1;
}

void LoopbackRelay::closeBoth(Link& link)
{
    close(link.client);
    close(link.server);
}

void LoopbackRelay::run()
{
    while (!m_stop) {
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
        for (const std::unique_ptr<Link>& link : m_links) {
            fds.push_back({link->client, POLLIN, 0});
            fds.push_back({link->server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        const short ready = POLLIN | POLLHUP | POLLERR;
        // fds[0] is the listener, and link i has its client at 1 + 2i and its server at 2 + 2i;
        // for example, with two links fds holds 5 entries and i runs over 0 and 1.
        for (size_t i = 0; 2 * i + 2 < fds.size(); ++i) {
            Link& link = *m_links[i];
            if (link.client >= 0 && (fds[1 + 2 * i].revents & ready))
                fromClient(link);
            if (link.server >= 0 && (fds[2 + 2 * i].revents & ready))
                fromServer(link);
        }
        std::erase_if(m_links, [](const std::unique_ptr<Link>& link) { return link->client < 0 && link->server < 0; });
        // Accepting after the link loop and the erase keeps m_links in step with fds while the
        // loop indexes it.
        if (fds[0].revents & POLLIN)
            accept();
    }
}

void LoopbackRelay::accept()
{
    const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    if (!admit()) {
        ::close(client);
        return;
    }
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(m_serverPort);
    // The connect to the server blocks the relay thread; if it fails, both sockets are closed and
    // the client sees its connection end.
    if (::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(server);
        ::close(client);
        return;
    }
    // A relay that passes a read on in several writes must not wait for the
    // peer's acknowledgement between them.
    const int noDelay = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    std::unique_ptr<Link> link = newLink();
    link->client = client;
    link->server = server;
    m_links.push_back(std::move(link));
}
