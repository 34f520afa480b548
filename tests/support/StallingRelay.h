#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 between a store and a database server (MariaDB
// or PostgreSQL). Armed, it makes the server stall at the next COMMIT the
// store sends: it passes the COMMIT on (or loses it, closing the server's
// side so the server rolls back), runs onCommit (which may pause the server,
// or do the work of others while the store waits) and from then on passes
// nothing back to the store, as a server that stopped answering after the
// COMMIT; with Then::Cut it closes the store's connection after onCommit
// instead, as a network that fails there.
class StallingRelay {
public:
    enum class Commit {
        Reaches,
        Lost
    };
    enum class Then {
        Hold,
        Cut
    };

    explicit StallingRelay(quint16 serverPort);
    ~StallingRelay();
    StallingRelay(const StallingRelay&) = delete;
    StallingRelay& operator=(const StallingRelay&) = delete;

    quint16 port() const { return m_port; }
    void arm(Commit commit, std::function<void()> onCommit, Then then = Then::Hold);
    // The COMMIT after the last arm() came.
    bool fired() const { return m_fired; }

private:
    struct Pair {
        int client;
        int server;
        bool mute = false; // nothing goes back to the client any more
    };

    void run();
    void accept();
    void fromClient(Pair& pair);
    void fromServer(Pair& pair);

    quint16 m_serverPort;
    quint16 m_port = 0;
    int m_listen = -1;
    std::vector<Pair> m_pairs; // the relay thread's own
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_fired = false;
    std::mutex m_mutex;
    bool m_armed = false;
    Commit m_commit = Commit::Reaches;
    Then m_then = Then::Hold;
    std::function<void()> m_onCommit;
};
