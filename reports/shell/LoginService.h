#pragma once

#include <QString>

#include <functional>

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
    explicit LoginService(Session& session) : m_session(session) {}

    enum class Outcome {
        LoggedIn,
        Failed,   // no such account or a wrong password: counts as a failed attempt
        Refused,  // a database failure or an SQL word in the input: not counted
    };

    // yield lets the window process pending messages at the points the
    // attempt waits (for the progress animation).
    Outcome attempt(const QString& typedName, const QString& typedPassword,
                    const std::function<void()>& yield = {});

    int failedAttempts() const { return m_failedAttempts; }

private:
    Outcome check(const QString& typedName, const QString& typedPassword,
                  const std::function<void()>& yield);

    Session& m_session;
    int m_failedAttempts = 0;
};

} // namespace Reports
