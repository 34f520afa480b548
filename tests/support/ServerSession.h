#pragma once

#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SqlDialect.h"

#include <QString>

// The server's session behind a connection, and its end as a server restart
// or a lost link would bring it.

inline bool onMySql(const QString& connection)
{
    const std::optional<SqlDialect> dialect = Database::dialect(connection);
    return dialect && dialect->server() == SqlDialect::Server::MySql;
}

// The server's number for the connection's session; empty when unread.
inline QString serverSession(const QString& connection)
{
    Recordset session(connection);
    return session.open(onMySql(connection) ? "SELECT CONNECTION_ID()" : "SELECT pg_backend_pid()") ? session.field(0)
                                                                                                    : QString();
}

// Ends a session through another connection, waiting (on PostgreSQL up to
// ten seconds) until it has gone; false with *error on a refusal.
inline bool endServerSession(const QString& through, const QString& session, QString* error)
{
    Recordset end(through);
    if (end.execute(onMySql(through) ? "KILL " + session : "SELECT pg_terminate_backend(" + session + ", 10000)"))
        return true;
    *error = end.lastError();
    return false;
}
