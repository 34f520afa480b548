#pragma once

#include <functional>
#include <optional>

class QSqlDriver;

// A client-side deadline for the calls on a connection, where the driver's
// own time-outs cannot fire on a server that stops answering: psqlODBC has
// no read time-out, and TCP's own (tcp_user_timeout) never fires on a Unix
// socket nor on a server whose kernel still acknowledges (a stopped or hung
// server). While a call runs on a watched connection (it holds the
// connection's ConnectionTurn), a watcher thread counts; a call that gets no
// answer within the connection's limit has the connection's socket shut
// down. The driver's blocked read then ends at once with an error, without
// waiting for the server, as a cancel request would.
//
// Only connections opened with a limit are watched: the collector's, the
// login's, those of the tray monitor, and the daily programs' (importer and
// processor). The limit is on silence, the time a call waits for its answer:
// the collector and the windows run short statements only, so theirs is
// seconds; the daily programs' long statements (a file's COMMIT, a page of
// raw rows, ANALYZE) each answer within seconds too, yet a busy server may
// be slow, so theirs is minutes (Loaders::AnswerLimitS), far above any
// healthy statement of theirs. The reports' long statements are never cut
// short.
//
// A connection's opening is watched too: the driver makes the connection
// (its own connect time-out limits that) and then sends start-up
// statements of its own and of Qt's, which no time-out of the drivers
// limits on every server. While the opening runs, the watcher looks for the
// socket it connected; an opening still running the limit after that has
// the socket shut down, and counts as failed even where the driver then
// reports the connection open.
//
//   const SilenceWatch::Opened opened = SilenceWatch::open([&] { return db.open(); }, 5432, 15);
//   if (opened.givenUp) ...
//   SilenceWatch::watch(db.driver(), *opened.socket, 15);
namespace SilenceWatch {

// How a watched opening ended.
struct Opened {
    // What the driver's open returned.
    bool open = false;
    // Its socket was shut down, or it outlived the limit after connecting
    // (the driver's own time-out of the same length ended it first): the
    // opening failed, even where open is true.
    bool givenUp = false;
    // The one connected stream socket the opening made; nothing when there is
    // none or still more than one.
    std::optional<int> socket;
};

// Runs open, the driver's open of a connection, watched with a limit in
// seconds once its socket has connected. serverPort, the TCP port the
// connection reaches its server on, tells its socket from others opened
// meanwhile (a PBX link, a listener's caller); a Unix socket is taken as the
// server's too. Openings of watched connections take turns, so two of them
// never see each other's socket.
Opened open(const std::function<bool()>& driverOpen, std::optional<int> serverPort, int seconds);

// Watches the connection of driver on its socket fd, with a limit in seconds.
void watch(const QSqlDriver* driver, int fd, int seconds);
// The limit the connection of driver is watched with; nothing when unwatched.
std::optional<int> limit(const QSqlDriver* driver);
// Whether a call on the connection of driver was given up because the server
// did not answer within the limit: its socket was shut down, or the call
// outlived the limit (the driver's own time-out ended it first).
bool givenUp(const QSqlDriver* driver);
// Stops watching, before the connection is closed.
void forget(const QSqlDriver* driver);

// A call on the connection runs from begin to end; calls nest.
void begin(const QSqlDriver* driver);
void end(const QSqlDriver* driver);

} // namespace SilenceWatch
