#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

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
// Only connections opened with a limit are watched, and every program opens
// its connections with one: the collector's, the tray monitor's, the
// daily programs' (importer and processor), the reports tool's and the
// setup's. The limit is on silence, the time one call (one execution, one
// fetch) waits for its answer, not a run's whole time: the collector and
// the windows run short statements only, so theirs is seconds; the long runs
// (the daily programs, the reports tool's jobs behind a wait panel, its
// scheduled runs and automatic backup, the setup's creation and upgrade)
// have statements that each answer within a minute even on large tables,
// yet a busy server may be slow, so theirs is minutes
// (DatabaseSettings::answerLimit), far above any healthy statement. A
// healthy report, however long, is never cut short.
//
// A connection's opening is watched too, with a limit of its own (the reports
// tool's and the setup's long runs open within the windows' limit): the
// driver makes the connection (its own connect time-out limits that) and
// then sends start-up statements of its own and of Qt's, which no time-out
// of the drivers limits on every server. While the opening runs, the watcher
// looks for the socket it connected; an opening still running the limit
// after that has the socket shut down, and counts as failed even where the
// driver then reports the connection open.
//
//   const SilenceWatch::Opened opened = SilenceWatch::open([&] { return db.open(); }, 5432, "10.1.2.3", 15);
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
// connection reaches its server on, and serverHost where it is a numeric
// address, tell its socket from others opened meanwhile (a PBX link, a
// listener's caller, a relay's own connection onward to the server); a Unix
// socket is taken as the server's too. Openings of watched connections take
// turns, so two of them never see each other's socket.
Opened open(const std::function<bool()>& driverOpen, std::optional<int> serverPort, const std::string& serverHost,
            int seconds);

// Watches the connection of driver on its socket fd, with a limit in seconds.
void watch(const QSqlDriver* driver, int fd, int seconds);
// The limit the connection of driver is watched with; nothing when unwatched.
std::optional<int> limit(const QSqlDriver* driver);
// Whether a call on the connection of driver was given up because the server
// did not answer within the limit: its socket was shut down, or the call
// outlived the limit (the driver's own time-out ended it first).
bool givenUp(const QSqlDriver* driver);
// The longest time a call on the connection of driver waited for its
// answer since the last take (or since it was watched), and starts counting
// anew: how far a healthy run's calls stay from the limit.
std::chrono::milliseconds takeLongestCall(const QSqlDriver* driver);
// Stops watching, before the connection is closed.
void forget(const QSqlDriver* driver);

// A call on the connection runs from begin to end; calls nest.
void begin(const QSqlDriver* driver);
void end(const QSqlDriver* driver);

} // namespace SilenceWatch
