/*
 * Opens the clone at construction and closes it in drop or on destruction. A clone that fails to
 * open is closed by its name all the same, and name() stays the first connection.
 */
#include "shared/ConnectionClone.h"

#include "shared/Database.h"

ConnectionClone::ConnectionClone(const QString& connection, const QString& suffix, bool wanted)
    : m_connection(connection), m_name(connection)
{
    if (!wanted)
        return;
    const QString clone = connection + suffix;
    if (Database::cloneConnection(connection, clone))
        m_name = clone;
    else
        Database::closeConnection(clone);
}

void ConnectionClone::drop()
{
    if (cloned())
        Database::closeConnection(m_name);
    m_name = m_connection;
}
