/*
 * Counts connection attempts. admit refuses the first m_turnAway of them and then lets the rest
 * through. pass copies bytes one way and closes both ends once a read yields no bytes.
 */
#include "support/TurningAwayRelay.h"

#include "support/TestDatabase.h"

TurningAwayRelay::TurningAwayRelay(const QString& dbType, const char* listenAddress, int turnAway)
    : LoopbackRelay(quint16(TestDatabase::port(dbType)), listenAddress, quint16(TestDatabase::port(dbType))),
      m_turnAway(turnAway)
{
    start();
}

TurningAwayRelay::~TurningAwayRelay()
{
    stop();
}

bool TurningAwayRelay::admit()
{
    // With turnAway 2, the first and second connections are refused and counted, and the third one
    // passes.
    if (m_turnedAway < m_turnAway) {
        ++m_turnedAway;
        return false;
    }
    ++m_passed;
    return true;
}

void TurningAwayRelay::pass(int from, int to, Link& link)
{
    const QByteArray bytes = read(from);
    if (bytes.isEmpty()) {
        closeBoth(link);
        return;
    }
    send(to, bytes);
}
