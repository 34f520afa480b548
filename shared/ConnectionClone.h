#pragma once

#include <QString>

// A second connection to the same database as an open one, for a read that
// goes on beside the work on the first: the server then does both at once,
// where one connection does one after the other. Named after the first with
// a suffix, and closed when this goes. name() is the first connection when
// no clone is wanted, when the server refuses it, or after drop(), so that a
// caller works on one or the other alike.
class ConnectionClone {
public:
    ConnectionClone(const QString& connection, const QString& suffix, bool wanted = true);
    ~ConnectionClone() { drop(); }
    ConnectionClone(const ConnectionClone&) = delete;
    ConnectionClone& operator=(const ConnectionClone&) = delete;

    const QString& name() const { return m_name; }
    bool cloned() const { return m_name != m_connection; }
    // Closes the clone; name() is the first connection from then on.
    void drop();

private:
    QString m_connection;
    QString m_name;
};
