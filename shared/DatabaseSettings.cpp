/*
 * Reads the product's database login from Settings and turns a DatabaseSettings into connection
 * strings. The server is held as an optional beside the unrecognised DBType text. setType and
 * setServer keep one of the two filled and the other empty.
 */
#include "shared/DatabaseSettings.h"

#include "shared/ConnectionString.h"
#include "shared/Settings.h"

DatabaseSettings DatabaseSettings::read()
{
    DatabaseSettings settings;
    settings.setType(Settings::text(Setting::DBType));
    settings.host = Settings::text(Setting::DBIP);
    settings.user = Settings::text(Setting::SQLUser);
    if (settings.user.isEmpty())
        settings.user = DefaultUser;
    settings.password = Settings::text(Setting::SQLPass);
    if (settings.password.isEmpty())
        settings.password = Settings::text(Setting::DefaultSQLPass);
    return settings;
}

int DatabaseSettings::answerLimit()
{
    bool number = false;
    const int limit = Settings::text(Setting::AnswerLimit).toInt(&number);
    // Anything that is not a positive number gives DefaultAnswerLimitS. For example, "0", "-5" or
    // "ten" all give 600.
    return number && limit > 0 ? limit : DefaultAnswerLimitS;
}

void DatabaseSettings::setType(const QString& code)
{
    const std::optional<SqlDialect> dialect = SqlDialect::forType(code);
    m_server = dialect ? std::optional<Server>(dialect->server()) : std::nullopt;
    // A recognised code clears the stored text, so type() is then rebuilt from the server rather
    // than echoed back.
    m_unknownType = m_server ? QString() : code;
}

QString DatabaseSettings::type() const
{
    return m_server ? SqlDialect(*m_server).dbType() : m_unknownType;
}

void DatabaseSettings::setServer(Server server)
{
    m_server = server;
    m_unknownType.clear();
}

std::optional<SqlDialect> DatabaseSettings::dialect() const
{
    if (!m_server)
        return std::nullopt;
    return SqlDialect(*m_server);
}

QString DatabaseSettings::valueQuote() const
{
    return m_server ? SqlDialect(*m_server).valueQuote() : QStringLiteral("\"");
}

QString DatabaseSettings::connectionString() const
{
    if (!m_server)
        return {};
    return connectionString(ConnectionString::productDatabase(*m_server), ConnectionString::StandardOption);
}

QString DatabaseSettings::connectionString(const QString& database, const QString& option) const
{
    if (!m_server)
        return {};
    const QString text = ConnectionString::build(*m_server, host, database, user, password, option);
    // Timeouts are added after the string is built. Without them, the plain string is returned.
    if (!timeouts)
        return text;
    return ConnectionString::withTimeouts(text, timeouts->connectSeconds, timeouts->readWriteSeconds);
}
