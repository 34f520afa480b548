#pragma once

#include <mutex>

class QSqlDriver;

// One thread at a time on a connection. MariaDB's driver sends a statement
// under a lock of its own but reads the statement's result after letting go
// of it, so a statement another thread sends meanwhile mixes the two results
// (or leaves both waiting). A reader that reads its pages ahead on a worker
// takes the connection's turn for each page, and every statement run on the
// connection through PreparedStatement or RowReader takes it too: such a
// statement waits for the page in flight. Turns nest on one thread. A turn
// is a call on the connection: a connection with a SilenceWatch limit is
// given up when a turn gets no answer for that long.
//
//   const ConnectionTurn turn(db.driver());
//   query.exec();
class ConnectionTurn {
public:
    explicit ConnectionTurn(const QSqlDriver* driver);
    ~ConnectionTurn();
    ConnectionTurn(const ConnectionTurn&) = delete;
    ConnectionTurn& operator=(const ConnectionTurn&) = delete;

    // One connection's lock and how many turns wait for it or hold it.
    struct Turn {
        std::recursive_mutex mutex;
        int holders = 0;
    };

private:
    const QSqlDriver* m_driver;
    Turn* m_turn = nullptr;
};
