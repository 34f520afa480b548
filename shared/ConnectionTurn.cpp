#include "shared/ConnectionTurn.h"

#include "shared/SilenceWatch.h"

#include <array>
#include <cstdint>

namespace {

// A lock for each of a few groups of connections, by the address of the
// connection's driver: a process holds a handful of connections, and two
// that share a group only wait for each other's statement now and then.
std::recursive_mutex& turnOf(const QSqlDriver* driver)
{
    static std::array<std::recursive_mutex, 64> turns;
    // Past the bits an object's alignment leaves zero.
    return turns[(reinterpret_cast<std::uintptr_t>(driver) >> 4) % turns.size()];
}

} // namespace

ConnectionTurn::ConnectionTurn(const QSqlDriver* driver) : m_driver(driver), m_lock(turnOf(driver))
{
    SilenceWatch::begin(m_driver);
}

ConnectionTurn::~ConnectionTurn()
{
    SilenceWatch::end(m_driver);
}
