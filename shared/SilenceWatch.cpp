#include "shared/SilenceWatch.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace SilenceWatch {

namespace {

using Clock = std::chrono::steady_clock;
using Socket = std::pair<int, ino_t>;

// Where a connection reaches its server: its TCP port, and its addresses
// where the host is given as a numeric address (a name is never looked up
// here, so a slow name service holds nothing but the driver's own look-up).
struct Server {
    std::optional<int> port;
    std::vector<sockaddr_storage> addresses;
};

// How often an opening whose socket has not been found is looked at: its
// limit counts from the last look that did not find it.
constexpr std::chrono::milliseconds LookInterval{10};

std::optional<Socket> openedSince(const std::set<Socket>& before, const Server& server, bool onlyServer = false);

struct Entry {
    int fd = -1;
    ino_t inode = 0;
    int seconds = 0;
    int depth = 0; // calls running
    Clock::time_point deadline;
    bool givenUp = false;      // its socket was shut down for silence
    Clock::time_point began;   // of the call running
    Clock::duration longest{}; // the longest call since the last take
};

// A connection being opened: its socket, once found, and its deadline.
struct Opening {
    std::set<Socket> before; // the process's sockets when it began
    Server server;
    int seconds = 0;
    Clock::time_point unseen; // the last look that did not find its socket
    std::optional<Socket> socket;
    Clock::time_point deadline = Clock::time_point::max();
    bool givenUp = false;
};

// The watched connections and openings and the thread that keeps their
// deadlines. Never destroyed: the thread may still wait when the program ends.
struct Watcher {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<const QSqlDriver*, Entry> entries;
    std::set<Opening*> openings;
    bool started = false;

    void start()
    {
        if (started)
            return;
        std::thread([this] { run(); }).detach();
        started = true;
    }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            Clock::time_point next = Clock::time_point::max();
            const Clock::time_point now = Clock::now();
            for (auto& [driver, entry] : entries) {
                if (entry.depth == 0)
                    continue;
                if (entry.deadline <= now) {
                    // Given up, even where the driver's own time-out of the
                    // same length closed the socket a moment before.
                    entry.givenUp = true;
                    if (shutDown({entry.fd, entry.inode}))
                        qWarning("The database server did not answer for %d seconds: the connection is given up.",
                                 entry.seconds);
                    entry.deadline = Clock::time_point::max();
                }
                next = std::min(next, entry.deadline);
            }
            for (Opening* opening : openings)
                next = std::min(next, keep(*opening, now));
            if (next == Clock::time_point::max())
                changed.wait(lock);
            else
                changed.wait_until(lock, next);
        }
    }

    // Looks for an opening's socket, or gives the opening up at its
    // deadline; returns when to come back.
    static Clock::time_point keep(Opening& opening, Clock::time_point now)
    {
        if (opening.givenUp)
            return Clock::time_point::max();
        if (!opening.socket) {
            opening.socket = openedSince(opening.before, opening.server, true);
            if (!opening.socket) {
                opening.unseen = now;
                return now + LookInterval;
            }
            opening.deadline = opening.unseen + std::chrono::seconds(opening.seconds);
        }
        if (opening.deadline > now)
            return opening.deadline;
        opening.givenUp = true;
        if (shutDown(*opening.socket))
            qWarning("The database server did not answer for %d seconds while the connection opened: the opening "
                     "is given up.",
                     opening.seconds);
        return Clock::time_point::max();
    }

    // Shuts the socket down, if the fd still holds it.
    static bool shutDown(const Socket& socket)
    {
        struct stat status { };
        if (::fstat(socket.first, &status) != 0 || status.st_ino != socket.second)
            return false;
        ::shutdown(socket.first, SHUT_RDWR);
        return true;
    }
};

Watcher& watcher()
{
    static Watcher* const instance = new Watcher;
    return *instance;
}

std::mutex& opening()
{
    static std::mutex* const instance = new std::mutex;
    return *instance;
}

std::set<Socket> socketsNow()
{
    std::set<Socket> sockets;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return sockets;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        struct stat status { };
        if (end != entry->d_name && *end == '\0' && fd != ::dirfd(folder) && ::fstat(int(fd), &status) == 0
            && S_ISSOCK(status.st_mode))
            sockets.insert({int(fd), status.st_ino});
    }
    ::closedir(folder);
    return sockets;
}

bool isConnectedStream(int fd)
{
    int type = 0;
    int listening = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
        return false;
    length = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || listening)
        return false;
    sockaddr_storage peer{};
    length = sizeof peer;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

// The server's numeric addresses, where host is one; none for a name.
std::vector<sockaddr_storage> numericAddresses(const std::string& host)
{
    std::vector<sockaddr_storage> found;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* list = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0)
        return found;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        sockaddr_storage address{};
        std::memcpy(&address, a->ai_addr, std::min<std::size_t>(a->ai_addrlen, sizeof address));
        found.push_back(address);
    }
    ::freeaddrinfo(list);
    return found;
}

bool sameHost(const sockaddr_storage& a, const sockaddr_storage& b)
{
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr
            == reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
    return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                       &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr))
        == 0;
}

// Whether the socket's peer is the server's TCP port (at one of its
// addresses, where they are known), or a Unix socket (a server on this
// machine reached through its socket file).
bool peerIsServer(int fd, const Server& server)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    int port = 0;
    switch (peer.ss_family) {
    case AF_UNIX: return true;
    case AF_INET: port = ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port); break;
    case AF_INET6: port = ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port); break;
    default: return false;
    }
    if (port != server.port)
        return false;
    return server.addresses.empty()
        || std::any_of(server.addresses.begin(), server.addresses.end(),
                       [&peer](const sockaddr_storage& address) { return sameHost(peer, address); });
}

// The one connected stream socket opened since before. Where several were
// (other threads opened some meanwhile), the one whose peer is the server,
// or a Unix socket, is the connection's; nothing when there is none or
// still more than one. With onlyServer, a socket whose peer is not the
// server never counts, even alone: while an opening runs, a socket another
// thread made may be the only new one yet.
std::optional<Socket> openedSince(const std::set<Socket>& before, const Server& server, bool onlyServer)
{
    std::vector<Socket> opened;
    for (const Socket& socket : socketsNow()) {
        if (!before.contains(socket) && isConnectedStream(socket.first))
            opened.push_back(socket);
    }
    if (server.port && (onlyServer || opened.size() > 1))
        std::erase_if(opened, [&](const Socket& socket) { return !peerIsServer(socket.first, server); });
    if (opened.size() != 1)
        return std::nullopt;
    return opened.front();
}

} // namespace

Opened open(const std::function<bool()>& driverOpen, std::optional<int> serverPort, const std::string& serverHost,
            int seconds)
{
    const std::lock_guard turn(opening());
    Opening watched;
    watched.before = socketsNow();
    watched.server = {serverPort, numericAddresses(serverHost)};
    watched.seconds = seconds;
    watched.unseen = Clock::now();
    Watcher& w = watcher();
    {
        std::lock_guard lock(w.mutex);
        w.start();
        w.openings.insert(&watched);
        w.changed.notify_one();
    }
    Opened opened;
    opened.open = driverOpen();
    const Clock::time_point ended = Clock::now();
    std::lock_guard lock(w.mutex);
    w.openings.erase(&watched);
    opened.givenUp = watched.givenUp || (watched.socket && ended >= watched.deadline);
    if (const std::optional<Socket> socket = openedSince(watched.before, watched.server))
        opened.socket = socket->first;
    return opened;
}

void watch(const QSqlDriver* driver, int fd, int seconds)
{
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        return;
    Watcher& w = watcher();
    std::lock_guard lock(w.mutex);
    w.start();
    w.entries[driver] = Entry{fd, status.st_ino, seconds, 0, Clock::time_point::max(), false, {}, {}};
}

std::optional<int> limit(const QSqlDriver* driver)
{
    Watcher& w = watcher();
    std::lock_guard lock(w.mutex);
    const auto found = w.entries.find(driver);
    return found == w.entries.end() ? std::nullopt : std::optional<int>(found->second.seconds);
}

bool givenUp(const QSqlDriver* driver)
{
    Watcher& w = watcher();
    std::lock_guard lock(w.mutex);
    const auto found = w.entries.find(driver);
    return found != w.entries.end() && found->second.givenUp;
}

void forget(const QSqlDriver* driver)
{
    Watcher& w = watcher();
    std::lock_guard lock(w.mutex);
    w.entries.erase(driver);
}

void begin(const QSqlDriver* driver)
{
    Watcher& w = watcher();
    std::lock_guard lock(w.mutex);
    const auto found = w.entries.find(driver);
    if (found == w.entries.end())
        return;
    Entry& entry = found->second;
    if (entry.depth++ > 0)
        return;
    entry.began = Clock::now();
    entry.deadline = entry.began + std::chrono::seconds(entry.seconds);
    w.changed.notify_one();
}

void end(const QSqlDriver* driver)
{
    Watcher& w = watcher();
    std::lock_guard lock(w.mutex);
    const auto found = w.entries.find(driver);
    if (found == w.entries.end() || found->second.depth == 0)
        return;
    Entry& entry = found->second;
    // A call that outlived its limit was given up, also where the driver's
    // own time-out of the same length ended it before the watcher woke.
    const Clock::time_point now = Clock::now();
    if (now >= entry.deadline)
        entry.givenUp = true;
    if (--entry.depth == 0)
        entry.longest = std::max(entry.longest, now - entry.began);
}

std::chrono::milliseconds takeLongestCall(const QSqlDriver* driver)
{
    Watcher& w = watcher();
    std::lock_guard lock(w.mutex);
    const auto found = w.entries.find(driver);
    if (found == w.entries.end())
        return {};
    const Clock::duration longest = std::exchange(found->second.longest, {});
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
}

} // namespace SilenceWatch
