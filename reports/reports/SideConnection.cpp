#include "reports/reports/SideConnection.h"

#include "shared/Database.h"

namespace Reports {

SideConnection::SideConnection(const QString& connection, const ReadSnapshot* snapshot) : m_name(connection)
{
    const std::optional<SqlDialect> dialect = Database::dialect(connection);
    if (dialect && dialect->server() == SqlDialect::Server::PostgreSql)
        open(connection, snapshot);
}

SideConnection::~SideConnection()
{
    m_snapshot.reset();
    if (m_own)
        Database::closeConnection(m_name);
}

bool SideConnection::open(const QString& connection, const ReadSnapshot* snapshot)
{
    if (snapshot && snapshot->exported().isEmpty())
        return false;
    const QString side = connection + QStringLiteral(" side");
    if (!Database::cloneConnection(connection, side)) {
        Database::closeConnection(side);
        return false;
    }
    if (snapshot) {
        m_snapshot.emplace(side, snapshot->exported());
        if (!m_snapshot->error().isEmpty()) {
            m_snapshot.reset();
            Database::closeConnection(side);
            return false;
        }
    }
    m_name = side;
    m_own = true;
    return true;
}

} // namespace Reports
