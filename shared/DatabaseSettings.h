#pragma once

#include "shared/SqlDialect.h"

#include <QString>

#include <optional>

// Where the product database is and how to log in to it: the registry values
// DBType, DBIP, SQLUser and SQLPass as one value. The DBType code is read and
// written through SqlDialect::forType and SqlDialect::dbType only.
//
//   const DatabaseSettings settings = DatabaseSettings::read();
//   Database::openConnection(settings, "Processor", &error);
class DatabaseSettings {
public:
    using Server = SqlDialect::Server;

    // The product's default daily login, in place of an empty SQLUser.
    static inline const QString DefaultUser = QStringLiteral("ORVUSER");

    // The product key's DBType, DBIP, SQLUser and SQLPass. An empty SQLUser
    // reads as "ORVUSER", an empty SQLPass as the registry value DefaultSQLPass.
    static DatabaseSettings read();

    // Sets the server from a DBType code. A code that names no server is kept
    // as it stands, so messages can name it; server() is then empty.
    void setType(const QString& code);
    // The DBType code: the server's, or the unrecognised text as it was set.
    QString type() const;

    std::optional<Server> server() const { return m_server; }
    void setServer(Server server);
    // The dialect of the server; nothing for an unrecognised type.
    std::optional<SqlDialect> dialect() const;

    // The character that encloses text values (SqlQuote): the dialect's value
    // quote, and the double quote for an unrecognised type.
    QString valueQuote() const;

    // The connection string of the programs: the product database with the
    // standard option. Empty for an unrecognised type.
    QString connectionString() const;
    // The same for another database and OPTION number (the setup wizard's).
    QString connectionString(const QString& database, const QString& option) const;

    // Time-outs in seconds for connecting and for each read and write on
    // the connection. When set, the connection strings carry them as
    // ConnectionString::withTimeouts writes them, and a connection opened
    // with them gives up a call that gets no answer for readWriteSeconds
    // (SilenceWatch), where the driver's own time-outs cannot fire; so it
    // does its opening, once connected, within openingSeconds where set
    // (a connection whose calls may wait long still opens as a window's).
    struct Timeouts {
        int connectSeconds = 0;
        int readWriteSeconds = 0;
        int openingSeconds = 0; // 0: readWriteSeconds
        int opening() const { return openingSeconds > 0 ? openingSeconds : readWriteSeconds; }
    };
    std::optional<Timeouts> timeouts;

    // How long one call of a long run (a report, a backup, a day's import)
    // may wait for its answer: the registry value AnswerLimit, else this.
    // The longest healthy call of those runs answers within a minute even
    // on large tables; ten minutes leaves room for a busy server and still
    // ends a run that waits on a stuck one.
    static constexpr int DefaultAnswerLimitS = 600;
    // The registry value AnswerLimit where it is a positive number, else
    // DefaultAnswerLimitS.
    static int answerLimit();

    QString host;     // DBIP: put unchanged after "SERVER="
    QString user;     // SQLUser
    QString password; // SQLPass (never logged or shown)

private:
    std::optional<Server> m_server;
    QString m_unknownType;
};
