#pragma once

#include "support/LoopbackRelay.h"

#include <QString>

#include <atomic>

// A TCP relay to a test database server (MariaDB or PostgreSQL) that turns
// away the first connections made to it, closing each at once as a server's
// port that is not yet served does, and passes the later ones through
// unchanged. It counts both, so a test knows how many tries a program made.
//
//   TurningAwayRelay relay("3", "127.0.0.2", 2); // the first two turned away
class TurningAwayRelay : public LoopbackRelay {
public:
    // Listening at the server's port on another loopback address (such as
    // "127.0.0.2"), which a program whose settings name a host only reaches.
    TurningAwayRelay(const QString& dbType, const char* listenAddress, int turnAway);
    ~TurningAwayRelay() override;

    int turnedAway() const { return m_turnedAway; }
    int passed() const { return m_passed; }

private:
    bool admit() override;
    void fromClient(Link& link) override { pass(link.client, link.server, link); }
    void fromServer(Link& link) override { pass(link.server, link.client, link); }
    static void pass(int from, int to, Link& link);

    const int m_turnAway;
    std::atomic<int> m_turnedAway = 0;
    std::atomic<int> m_passed = 0;
};
