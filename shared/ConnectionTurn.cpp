#include "shared/ConnectionTurn.h"

#include "shared/SilenceWatch.h"

#include <mutex>
#include <unordered_map>

namespace {

// The turn of each connection in use, by its driver: a connection's own
// lock, never shared with another connection, since a statement that waits
// at the server for another connection's transaction holds its turn
// meanwhile (two connections sharing one lock would wait for each other for
// good). A turn goes when its last holder does.
struct Turns {
    std::mutex guard;
    std::unordered_map<const QSqlDriver*, ConnectionTurn::Turn> byDriver;
};

Turns& turns()
{
    static Turns all;
    return all;
}

} // namespace

ConnectionTurn::ConnectionTurn(const QSqlDriver* driver)
    : m_driver(driver)
{
    {
        const std::lock_guard hold(turns().guard);
        Turn& turn = turns().byDriver[driver];
        ++turn.holders;
        m_turn = &turn;
    }
    m_turn->mutex.lock();
    SilenceWatch::begin(m_driver);
}

ConnectionTurn::~ConnectionTurn()
{
    SilenceWatch::end(m_driver);
    m_turn->mutex.unlock();
    const std::lock_guard hold(turns().guard);
    if (--m_turn->holders == 0)
        turns().byDriver.erase(m_driver);
}
