#include "shared/DatabaseSettings.h"

#include "shared/ConnectionString.h"
#include "shared/modReg.h"

DatabaseSettings DatabaseSettings::read()
{
    DatabaseSettings settings;
    settings.setType(readProductValue(QStringLiteral("DBType")));
    settings.host = readProductValue(QStringLiteral("DBIP"));
    settings.user = readProductValue(QStringLiteral("SQLUser"));
    if (settings.user.isEmpty())
        settings.user = DefaultUser;
    settings.password = readProductValue(QStringLiteral("SQLPass"));
    if (settings.password.isEmpty())
        settings.password = readProductValue(QStringLiteral("DefaultSQLPass"));
    return settings;
}

void DatabaseSettings::setType(const QString& code)
{
    const std::optional<SqlDialect> dialect = SqlDialect::forType(code);
    m_server = dialect ? std::optional<Server>(dialect->server()) : std::nullopt;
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
    return ConnectionString::forProduct(*m_server, host, user, password);
}

QString DatabaseSettings::connectionString(const QString& database, const QString& option) const
{
    if (!m_server)
        return {};
    return ConnectionString::build(*m_server, host, database, user, password, option);
}
