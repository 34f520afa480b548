#pragma once

#include <QString>

namespace Reports {

struct Session;

// Checks a user name and password against the stored accounts and, when
// they match, logs the user into the session (name and rights) and writes
// the "Logged In" audit row. Names are stored enciphered with their first letter in upper
// case and the rest in lower case; passwords as salted hashes (an account
// still holding its enciphered password logs in once and is re-stored
// hashed); rights come from the user's group when the account has one.
class LoginService {
public:
    explicit LoginService(Session& session)
        : m_session(session) { }

    enum class Outcome {
        LoggedIn,
        Failed,  // no such account or a wrong password: counts as a failed attempt
        Refused, // a database failure or an SQL word in the input: not counted
    };

    // What the check of one attempt found; for a login, the account's name
    // and its deciphered rights.
    struct Verdict {
        Outcome outcome = Outcome::Refused;
        QString user;
        QString rights;
    };

    // The database half of an attempt, for a job's worker: checks the
    // account on the open connection and writes the "Logged In" audit row
    // for a match. Touches neither the session nor a window.
    static Verdict check(const QString& connection, const QString& typedName, const QString& typedPassword);

    // The window half: a login logs the user into the session, a failure counts.
    Outcome accept(const Verdict& verdict);

    int failedAttempts() const { return m_failedAttempts; }

private:
    Session& m_session;
    int m_failedAttempts = 0;
};

} // namespace Reports
