#pragma once

#include "shared/SqlDialect.h"

#include <QString>

namespace Reports {

// A read-only transaction at repeatable read on an open connection, so that a
// report's count, lookups and calls are read from one snapshot of the data.
// Ended (rolled back) by end() or when it goes out of scope. Begun and ended
// in the connection's turn, as its statements are (see ConnectionTurn).
class ReadSnapshot {
public:
    ReadSnapshot(const QString& connection, SqlDialect::Server server);
    ~ReadSnapshot() { end(); }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    void end();
    // Why the snapshot could not begin; empty when it did.
    QString error() const { return m_error; }

private:
    QString m_connection;
    bool m_open = false;
    QString m_error;
};

} // namespace Reports
