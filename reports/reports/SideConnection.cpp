/*
 * Builds a run's side connection. It clones the main connection only on PostgreSQL and, when a
 * snapshot is given, only if the snapshot has an exported value. The clone then opens that
 * snapshot, and if that reports an error the snapshot is reset and the clone dropped.
 */
#include "reports/reports/SideConnection.h"

#include "shared/Database.h"

namespace Reports {

namespace {

bool wanted(const QString& connection, const ReadSnapshot* snapshot)
{
    const std::optional<SqlDialect> dialect = Database::dialect(connection);
    return dialect && dialect->server() == SqlDialect::Server::PostgreSql
        && (!snapshot || !snapshot->exported().isEmpty());
}

} // namespace

SideConnection::SideConnection(const QString& connection, const ReadSnapshot* snapshot)
    : m_clone(connection, QStringLiteral(" side"), wanted(connection, snapshot))
{
    if (!snapshot || !m_clone.cloned())
        return;
    m_snapshot.emplace(m_clone.name(), snapshot->exported());
    if (!m_snapshot->error().isEmpty()) {
        m_snapshot.reset();
        m_clone.drop();
    }
}

} // namespace Reports
