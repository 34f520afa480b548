#include "shared/SilenceWatch.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace SilenceWatch {

namespace {

using Clock = std::chrono::steady_clock;

struct Entry {
    int fd = -1;
    ino_t inode = 0;
    int seconds = 0;
    int depth = 0; // calls running
    Clock::time_point deadline;
    bool givenUp = false; // its socket was shut down for silence
};

// The watched connections and the thread that keeps their deadlines. Never
// destroyed: the thread may still wait when the program ends.
struct Watcher {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<const QSqlDriver*, Entry> entries;
    bool started = false;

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
                    shutDown(entry);
                    entry.deadline = Clock::time_point::max();
                }
                next = std::min(next, entry.deadline);
            }
            if (next == Clock::time_point::max())
                changed.wait(lock);
            else
                changed.wait_until(lock, next);
        }
    }

    // Shuts the socket down, if the fd still holds the connection's socket.
    static void shutDown(const Entry& entry)
    {
        struct stat status { };
        if (::fstat(entry.fd, &status) != 0 || status.st_ino != entry.inode)
            return;
        qWarning("The database server did not answer for %d seconds: the connection is given up.", entry.seconds);
        ::shutdown(entry.fd, SHUT_RDWR);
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

using Socket = std::pair<int, ino_t>;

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

// Whether the socket's peer is that TCP port, or a Unix socket (a server on
// this machine reached through its socket file).
bool peerIsServer(int fd, int port)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    switch (peer.ss_family) {
    case AF_UNIX: return true;
    case AF_INET: return ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port) == port;
    case AF_INET6: return ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port) == port;
    default: return false;
    }
}

} // namespace

struct Sockets::Held {
    std::unique_lock<std::mutex> turn{opening()};
    std::set<Socket> before = socketsNow();
};

Sockets::Sockets()
    : m_held(new Held) { }

Sockets::~Sockets()
{
    delete m_held;
}

std::optional<int> Sockets::opened(std::optional<int> serverPort) const
{
    std::vector<int> opened;
    for (const Socket& socket : socketsNow()) {
        if (!m_held->before.contains(socket) && isConnectedStream(socket.first))
            opened.push_back(socket.first);
    }
    if (opened.size() > 1 && serverPort)
        std::erase_if(opened, [&](int fd) { return !peerIsServer(fd, *serverPort); });
    if (opened.size() != 1)
        return std::nullopt;
    return opened.front();
}

void watch(const QSqlDriver* driver, int fd, int seconds)
{
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        return;
    Watcher& w = watcher();
    std::lock_guard lock(w.mutex);
    if (!w.started) {
        std::thread([&w] { w.run(); }).detach();
        w.started = true;
    }
    w.entries[driver] = Entry{fd, status.st_ino, seconds, 0, Clock::time_point::max(), false};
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
    entry.deadline = Clock::now() + std::chrono::seconds(entry.seconds);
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
    if (Clock::now() >= entry.deadline)
        entry.givenUp = true;
    --entry.depth;
}

} // namespace SilenceWatch
