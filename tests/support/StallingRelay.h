#pragma once

#include "support/LoopbackRelay.h"

#include <atomic>
#include <functional>
#include <mutex>

// A TCP relay on 127.0.0.1 between a store and a database server (MariaDB
// or PostgreSQL). Armed, it makes the server stall at the next COMMIT the
// store sends: it passes the COMMIT on (or loses it, closing the server's
// side so the server rolls back), runs onCommit (which may pause the server,
// or do the work of others while the store waits) and from then on passes
// nothing back to the store, as a server that stopped answering after the
// COMMIT; with Then::Cut it closes the store's connection after onCommit
// instead, as a network that fails there.
class StallingRelay : public LoopbackRelay {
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
    ~StallingRelay() override;

    void arm(Commit commit, std::function<void()> onCommit, Then then = Then::Hold);
    // The COMMIT after the last arm() came.
    bool fired() const { return m_fired; }

private:
    struct Pair : Link {
        bool mute = false; // nothing goes back to the client any more
    };

    std::unique_ptr<Link> newLink() override { return std::make_unique<Pair>(); }
    void fromClient(Link& link) override;
    void fromServer(Link& link) override;

    std::atomic<bool> m_fired = false;
    std::mutex m_mutex;
    bool m_armed = false;
    Commit m_commit = Commit::Reaches;
    Then m_then = Then::Hold;
    std::function<void()> m_onCommit;
};
