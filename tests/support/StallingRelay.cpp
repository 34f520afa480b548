/*
 * Relays bytes between a client and a database server through the LoopbackRelay callbacks, and can
 * stall the dialogue at a chosen COMMIT. arm() stores the plan under m_mutex. The first COMMIT the
 * client sends afterwards consumes that plan: it is forwarded or dropped, onCommit runs outside
 * the lock, the server's replies are muted, and with Cut both sides are closed.
 */
#include "support/StallingRelay.h"

#include <QByteArray>

namespace {

// A COMMIT statement: MariaDB's query packet (its command byte, then the
// text) or PostgreSQL's simple query message (its type, a length of four
// bytes, then the text).
bool isCommit(const QByteArray& bytes)
{
    // Uppercasing makes the match case-insensitive. The first test looks for a command byte of 3
    // directly before the text. The loop looks for a 'Q' five bytes before it: the type byte plus
    // a four-byte length, as in "Q" + 4 bytes + "COMMIT".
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
    : LoopbackRelay(serverPort)
{
    start();
}

StallingRelay::~StallingRelay()
{
    stop();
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

void StallingRelay::fromClient(Link& link)
{
    Pair& pair = static_cast<Pair&>(link);
    const QByteArray bytes = read(pair.client);
    // An empty read means the client side has closed.
    if (bytes.isEmpty()) {
        closeBoth(pair);
        return;
    }
    std::function<void()> onCommit;
    bool lose = false;
    Then then = Then::Hold;
    {
        std::lock_guard lock(m_mutex);
        // Only the first COMMIT after arm() matches, because the relay disarms here.
        if (m_armed && isCommit(bytes)) {
            m_armed = false;
            lose = m_commit == Commit::Lost;
            then = m_then;
            onCommit = std::move(m_onCommit);
        }
    }
    // A negative descriptor means there is no server side to send to. A lost COMMIT is never
    // forwarded.
    if (pair.server >= 0 && !lose)
        send(pair.server, bytes);
    if (onCommit) {
        if (lose)
            close(pair.server);
        // Muting happens before onCommit, so server replies that arrive while it runs do not reach
        // the client.
        pair.mute = true;
        onCommit();
        if (then == Then::Cut)
            closeBoth(pair);
        m_fired = true;
    }
}

void StallingRelay::fromServer(Link& link)
{
    Pair& pair = static_cast<Pair&>(link);
    const QByteArray bytes = read(pair.server);
    if (bytes.isEmpty()) {
        close(pair.server);
        // While muted, the client's side stays open, so the client keeps waiting on a server that
        // no longer answers.
        if (!pair.mute)
            close(pair.client);
        return;
    }
    if (!pair.mute)
        send(pair.client, bytes);
}
