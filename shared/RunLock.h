#pragma once

#include "shared/DatabaseSettings.h"
#include "shared/SqlDialect.h"

#include <QString>

#include <optional>

// An exclusive lock on one program's run, held by the database server on a
// connection of its own for as long as the object lives. Because the server
// holds it, it covers a second run on another machine as well, and it goes
// with the connection however the process ends. Take it before any row or
// file is touched:
//
//   RunLock lock;
//   if (lock.take(QStringLiteral("Orvane Processor"), connectionString) != RunLock::Result::Taken)
//       report(lock.error());
class RunLock {
public:
    enum class Result {
        Taken,  // this run holds the lock until the object goes
        Busy,   // another run holds it
        Failed, // the server could not be asked (no connection, a failed statement)
    };

    RunLock() = default;
    ~RunLock(); // releases the lock and closes its connection
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Opens the lock's connection and tries the lock called name once,
    // without waiting. Anything but Taken closes the connection again and
    // sets error(). With time-outs, the connection gives up a call its
    // server does not answer within them (Database::openConnection).
    Result take(const QString& name, const QString& connectionString,
                const std::optional<DatabaseSettings::Timeouts>& timeouts = std::nullopt);
    // The same on a connection opened beside the open connection called
    // connection (its database and login), for a program that holds an open
    // connection rather than its string.
    Result takeBeside(const QString& name, const QString& connection);
    void release();

    // Whether another session holds the lock called name, asked on this
    // lock's connection while it is held; nothing, with error() set, when
    // the server cannot tell. It takes nothing, so a third run trying that
    // lock meanwhile is not turned away by the question.
    std::optional<bool> othersHold(const QString& name);

    bool held() const { return m_held; }
    // Why the lock was not taken: for Busy, that another run holds it.
    const QString& error() const { return m_error; }

private:
    void begin(const QString& name);
    Result fail(Result result, const QString& error);
    Result ask(); // the lock tried on the open m_connection

    QString m_name;
    QString m_connection;
    bool m_held = false;
    QString m_error;
};
