#include "support/CuttingRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// PostgreSQL's requests that the server answers with a single byte.
constexpr quint32 SslRequest = 80877103;
constexpr quint32 GssEncRequest = 80877104;

// MariaDB's commands.
constexpr char ComQuery = 0x03;
constexpr char ComStmtPrepare = 0x16;
constexpr char ComStmtExecute = 0x17;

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
    for (qsizetype done = 0; fd >= 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

quint32 bigEndian(const QByteArray& bytes, qsizetype at)
{
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16
        | quint32(quint8(bytes[at + 2])) << 8 | quint32(quint8(bytes[at + 3]));
}

// A MariaDB packet: its payload's length in three bytes, its sequence number, the payload.
qsizetype mariaDbPacket(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return 0;
    const qsizetype length = quint8(bytes[0]) | quint8(bytes[1]) << 8 | quint8(bytes[2]) << 16;
    return bytes.size() >= 4 + length ? 4 + length : 0;
}

// A PostgreSQL message: its type byte, its length in four bytes (counting
// themselves), the rest.
qsizetype typedMessage(const QByteArray& bytes)
{
    if (bytes.size() < 5)
        return 0;
    const qsizetype length = 1 + qsizetype(bigEndian(bytes, 1));
    return bytes.size() >= length ? length : 0;
}

// A MariaDB command packet (the first of its exchange) and its command.
bool isCommand(const QByteArray& packet, char command)
{
    return packet.size() > 4 && packet[3] == 0 && packet[4] == command;
}

// MariaDB's greeting offers compression (which the product's connection
// asks for) and encryption; the relay takes both out of the offer, so that
// it can read the packets that pass.
QByteArray plainGreeting(QByteArray packet)
{
    constexpr char Compress = 0x20;
    constexpr char Ssl = 0x08; // of the capabilities' second byte
    const qsizetype version = packet.indexOf('\0', 5);
    // Then the connection id, eight bytes of the scramble, a filler byte, the capabilities.
    const qsizetype capabilities = version + 1 + 4 + 8 + 1;
    if (version < 0 || packet.size() < capabilities + 2)
        return packet;
    packet[capabilities] = char(packet[capabilities] & ~Compress);
    packet[capabilities + 1] = char(packet[capabilities + 1] & ~Ssl);
    return packet;
}

} // namespace

CuttingRelay::CuttingRelay(Protocol protocol, quint16 serverPort)
    : m_protocol(protocol), m_serverPort(serverPort)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_listen, 8) == 0
        && ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

CuttingRelay::~CuttingRelay()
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

void CuttingRelay::arm(Cut cut, const QByteArray& statement, int times)
{
    const std::lock_guard lock(m_mutex);
    m_cut = cut;
    m_statement = statement.toUpper();
    m_left = times;
    m_cuts = 0;
}

void CuttingRelay::run()
{
    while (!m_stop) {
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
        for (const Pair& pair : m_pairs) {
            fds.push_back({pair.client, POLLIN, 0});
            fds.push_back({pair.server, POLLIN, 0});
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
        std::erase_if(m_pairs, [](const Pair& pair) { return pair.client < 0 && pair.server < 0; });
        if (fds[0].revents & POLLIN)
            accept();
    }
}

void CuttingRelay::accept()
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
    Pair pair;
    pair.client = client;
    pair.server = server;
    m_pairs.push_back(pair);
}

qsizetype CuttingRelay::clientMessage(const Pair& pair, const QByteArray& bytes) const
{
    if (m_protocol == Protocol::MariaDb)
        return mariaDbPacket(bytes);
    if (pair.started)
        return typedMessage(bytes);
    // The startup message and the requests before it have no type byte.
    if (bytes.size() < 4)
        return 0;
    const qsizetype length = qsizetype(bigEndian(bytes, 0));
    return bytes.size() >= length ? length : 0;
}

qsizetype CuttingRelay::serverMessage(const Pair& pair, const QByteArray& bytes) const
{
    if (m_protocol == Protocol::MariaDb)
        return mariaDbPacket(bytes);
    if (pair.sslAsked)
        return bytes.isEmpty() ? 0 : 1;
    return typedMessage(bytes);
}

// Whether a statement's message holds text: PostgreSQL's Query or Parse,
// MariaDB's query or prepare.
bool CuttingRelay::holdsText(const QByteArray& message, const QByteArray& text) const
{
    const bool statement = m_protocol == Protocol::MariaDb
        ? isCommand(message, ComQuery) || isCommand(message, ComStmtPrepare)
        : message.startsWith('Q') || message.startsWith('P');
    return statement && message.toUpper().contains(text);
}

bool CuttingRelay::armedFor(const Pair&)
{
    const std::lock_guard lock(m_mutex);
    return m_left > 0;
}

// Counted before the sides learn of it, so that a program that saw the cut
// finds it counted.
void CuttingRelay::cut(Pair& pair)
{
    {
        const std::lock_guard lock(m_mutex);
        --m_left;
        ++m_cuts;
    }
    ::close(pair.client);
    ::close(pair.server);
    pair.client = pair.server = -1;
}

void CuttingRelay::fromClient(Pair& pair)
{
    char buffer[65536];
    const ssize_t n = ::read(pair.client, buffer, sizeof buffer);
    if (n <= 0) {
        ::close(pair.client);
        ::close(pair.server);
        pair.client = pair.server = -1;
        return;
    }
    pair.fromClient.append(buffer, n);
    Cut point;
    QByteArray statement;
    {
        const std::lock_guard lock(m_mutex);
        point = m_cut;
        statement = m_statement;
    }
    while (const qsizetype length = clientMessage(pair, pair.fromClient)) {
        const QByteArray message = pair.fromClient.left(length);
        pair.fromClient.remove(0, length);
        bool cutAfter = false;
        if (armedFor(pair)) {
            if (!pair.statementSent && !pair.prepared && holdsText(message, statement)) {
                if (point == Cut::BeforeStatement) {
                    cut(pair);
                    return;
                }
                if (m_protocol == Protocol::MariaDb && isCommand(message, ComStmtPrepare))
                    pair.prepared = true;
                else
                    pair.statementSent = pair.answerStarts = true;
            } else if (pair.prepared && isCommand(message, ComStmtExecute)) {
                pair.prepared = false;
                pair.statementSent = pair.answerStarts = true;
            } else if (pair.statementSent && point == Cut::AfterCommitSent && holdsText(message, "COMMIT")) {
                cutAfter = true;
            }
        }
        send(pair.server, message);
        if (cutAfter) {
            cut(pair);
            return;
        }
        if (m_protocol == Protocol::PostgreSql && !pair.started) {
            const quint32 code = message.size() >= 8 ? bigEndian(message, 4) : 0;
            pair.sslAsked = code == SslRequest || code == GssEncRequest;
            pair.started = !pair.sslAsked;
        }
    }
}

void CuttingRelay::fromServer(Pair& pair)
{
    char buffer[65536];
    const ssize_t n = ::read(pair.server, buffer, sizeof buffer);
    if (n <= 0) {
        // What the server sent is passed on before its end is.
        send(pair.client, pair.fromServer);
        ::close(pair.client);
        ::close(pair.server);
        pair.client = pair.server = -1;
        return;
    }
    pair.fromServer.append(buffer, n);
    const bool cutting = armedFor(pair) && pair.statementSent && [this] {
        const std::lock_guard lock(m_mutex);
        return m_cut == Cut::AfterAnswer;
    }();
    const QByteArray verb = [this] {
        const std::lock_guard lock(m_mutex);
        return m_statement.left(m_statement.indexOf(' '));
    }();
    while (const qsizetype length = serverMessage(pair, pair.fromServer)) {
        QByteArray message = pair.fromServer.left(length);
        pair.fromServer.remove(0, length);
        bool cutAfter = false;
        if (m_protocol == Protocol::MariaDb && !pair.started) {
            pair.started = true;
            message = plainGreeting(message);
        } else if (m_protocol == Protocol::MariaDb) {
            cutAfter = cutting && pair.answerStarts;
            pair.answerStarts = false;
        } else if (pair.sslAsked) {
            pair.sslAsked = false;
        } else if (cutting && message.startsWith('C') && message.mid(5).startsWith(verb)) {
            pair.completed = true;
        } else {
            cutAfter = cutting && pair.completed && message.startsWith('Z');
        }
        send(pair.client, message);
        if (cutAfter) {
            cut(pair);
            return;
        }
    }
}
