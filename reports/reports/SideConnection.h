#pragma once

#include "reports/common/ReadSnapshot.h"
#include "shared/ConnectionClone.h"

#include <QString>

#include <optional>

namespace Reports {

// A connection of a run's own beside its main one, for a read that goes on
// while the run reads its calls (the stored costs): the server then reads
// both at once, where on one connection the two reads take turns. Only on
// PostgreSQL, which hands a snapshot to another session, so a run that reads
// in a ReadSnapshot reads the same data on both connections. Elsewhere, or
// when the server refuses the second connection or the snapshot, name() is
// the run's own connection. Closed when it goes.
class SideConnection {
public:
    // snapshot: the one the run reads in on connection, or none.
    SideConnection(const QString& connection, const ReadSnapshot* snapshot);

    const QString& name() const { return m_clone.name(); }

private:
    ConnectionClone m_clone;
    std::optional<ReadSnapshot> m_snapshot; // ended before the clone closes
};

} // namespace Reports
