#include "support/StallingRelay.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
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

void send(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

// A COMMIT statement: MariaDB's query packet (its command byte, then the
// text) or PostgreSQL's simple query message (its type, a length of four
// bytes, then the text).
bool isCommit(const QByteArray& bytes)
{
    const QByteArray upper = bytes.toUpper();
    if (upper.contains(QByteArray("\x03"
                                  "COMMIT")))
        return true;
    for (qsizetype at = upper.indexOf("COMMIT"); at >= 5; at = upper.indexOf("COMMIT", at + 1)) {
        if (upper.at(at - 5) == 'Q')
            return true;
    }
    return false;
}

} // namespace

StallingRelay::StallingRelay(quint16 serverPort)
    : m_serverPort(serverPort)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_listen, 8) == 0
        && ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

StallingRelay::~StallingRelay()
{
    m_stop = true;
    m_thread.join();
    for (const Pair& pair : m_pairs) {
        if (pair.client >= 0)
            ::close(pair.client);
        if (pair.server >= 0)
            ::close(pair.server);
    }
    ::close(m_listen);
}

void StallingRelay::arm(Commit commit, std::function<void()> onCommit, Then then)
{
    std::lock_guard lock(m_mutex);
    m_commit = commit;
    m_then = then;
    m_onCommit = std::move(onCommit);
    m_armed = true;
    m_fired = false;
}

void StallingRelay::run()
{
    while (!m_stop) {
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
        for (const Pair& pair : m_pairs) {
            fds.push_back({pair.client, POLLIN, 0});
            fds.push_back({pair.server, short(pair.server >= 0 ? POLLIN : 0), 0});
        }
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        const short ready = POLLIN | POLLHUP | POLLERR;
        for (size_t i = 0; 2 * i + 2 < fds.size(); ++i) {
            if (m_pairs[i].client >= 0 && (fds[1 + 2 * i].revents & ready))
                fromClient(m_pairs[i]);
            if (m_pairs[i].server >= 0 && (fds[2 + 2 * i].revents & ready))
                fromServer(m_pairs[i]);
        }
        std::erase_if(m_pairs, [](const Pair& pair) { return pair.client < 0; });
        if (fds[0].revents & POLLIN)
            accept();
    }
}

void StallingRelay::accept()
{
    const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(m_serverPort);
    if (::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(server);
        ::close(client);
        return;
    }
    m_pairs.push_back({client, server});
}

void StallingRelay::fromClient(Pair& pair)
{
    char buffer[65536];
    const ssize_t n = ::read(pair.client, buffer, sizeof buffer);
    if (n <= 0) {
        ::close(pair.client);
        if (pair.server >= 0)
            ::close(pair.server);
        pair.client = pair.server = -1;
        return;
    }
    const QByteArray bytes(buffer, n);
    std::function<void()> onCommit;
    bool lose = false;
    Then then = Then::Hold;
    {
        std::lock_guard lock(m_mutex);
        if (m_armed && isCommit(bytes)) {
            m_armed = false;
            lose = m_commit == Commit::Lost;
            then = m_then;
            onCommit = std::move(m_onCommit);
        }
    }
    if (pair.server >= 0 && !lose)
        send(pair.server, bytes);
    if (onCommit) {
        if (lose) {
            ::close(pair.server);
            pair.server = -1;
        }
        pair.mute = true;
        onCommit();
        if (then == Then::Cut) {
            ::close(pair.client);
            if (pair.server >= 0)
                ::close(pair.server);
            pair.client = pair.server = -1;
        }
        m_fired = true;
    }
}

void StallingRelay::fromServer(Pair& pair)
{
    char buffer[65536];
    const ssize_t n = ::read(pair.server, buffer, sizeof buffer);
    if (n <= 0) {
        ::close(pair.server);
        pair.server = -1;
        if (!pair.mute) {
            ::close(pair.client);
            pair.client = -1;
        }
        return;
    }
    if (!pair.mute)
        send(pair.client, QByteArray(buffer, n));
}
