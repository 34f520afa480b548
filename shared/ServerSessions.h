#pragma once

#include <QString>

#include <optional>

// The server's sessions as the programs that settle a commit of unknown
// outcome need them: a transaction whose COMMIT was sent is final once the
// session that sent it has ended, and only then does a look for the rows it
// wrote tell whether it was committed.
namespace ServerSessions {

// The server's name for the session of a connection: its id, with the time
// it began where the server reuses ids. Nothing when it cannot be asked.
std::optional<QString> sessionOf(const QString& connection);

enum class Session {
    Ended,
    Running,
    Unknown
};

// Whether a session is still on the server; a running one is asked to end,
// so that the transaction it holds is settled by the next look.
Session endSession(const QString& connection, const QString& session);

// Ends a session and waits until the server no longer lists it, looking
// again every tenth of a second up to waitMs: Running when it is still
// there then.
Session waitForEnd(const QString& connection, const QString& session, int waitMs);

} // namespace ServerSessions
