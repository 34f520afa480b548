#pragma once

#include "shared/SqlDialect.h"

#include <QString>

namespace Reports {

// A read-only transaction at repeatable read on an open connection, so that
// what a job reads (a report's count, lookups and calls; a backup's tables)
// comes from one snapshot of the data.
// Ended (rolled back) by end() or when it goes out of scope. Begun and ended
// in the connection's turn, as its statements are (see ConnectionTurn).
//
// On PostgreSQL the snapshot can be handed to a transaction on another
// connection (exported(), and the second constructor), so that a second
// session reads exactly the same data.
class ReadSnapshot {
public:
    ReadSnapshot(const QString& connection, SqlDialect::Server server);
    // A PostgreSQL snapshot another ReadSnapshot exported, taken on connection.
    ReadSnapshot(const QString& connection, const QString& exported);
    ~ReadSnapshot() { end(); }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    void end();
    // Why the snapshot could not begin; empty when it did.
    QString error() const { return m_error; }
    // The name another PostgreSQL session takes the snapshot by; empty
    // elsewhere, or when the server would not export it.
    QString exported() const { return m_exported; }

private:
    bool begin();
    bool beginOnPostgreSql(const QString& firstStatement);

    QString m_connection;
    bool m_open = false;
    bool m_sessionDefaults = false; // the session's transaction defaults were changed for the snapshot
    QString m_error;
    QString m_exported;
};

} // namespace Reports
