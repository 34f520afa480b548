#pragma once

#include <QByteArray>

#include <optional>

// Sets (or, with nullopt, unsets) an environment variable for the life of the
// object, then gives it back the value it had, or unsets it again.
//
//   ScopedEnv cron("ORVANE_CRON_DIR", m_cron.path().toUtf8());
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QByteArray>& value)
        : m_name(name), m_old(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt)
    {
        set(m_name, value);
    }
    ~ScopedEnv() { set(m_name, m_old); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    static void set(const char* name, const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    const char* m_name;
    std::optional<QByteArray> m_old;
};
