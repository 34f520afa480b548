/*
 * Builds, for each server, the statements that create the daily login ORVUSER or give an existing
 * one the password again, limited to reading and changing rows of the product database.
 * CreateDefaultLogin looks the role up on PostgreSQL only, because only there the statements
 * depend on its existence. It then runs the statements in order and stops at the first refused
 * one. The password is masked in that failure's error text.
 */
#include "dbsetup/DefaultLogin.h"

#include "shared/Recordset.h"

namespace DbSetup {

namespace {

const QString DataRights = QStringLiteral("SELECT, INSERT, UPDATE, DELETE");

QStringList mySqlStatements(const QString& secret)
{
    QStringList sql;
    // '%' and 'localhost' are separate MySQL accounts, so each gets the same four statements,
    // eight in all. ALTER sets the password even when CREATE found the account there, and REVOKE
    // clears earlier rights before the data rights are granted.
    for (const char* host : {"%", "localhost"}) {
        const QString account = QStringLiteral("'ORVUSER'@'%1'").arg(QLatin1String(host));
        // An existing login keeps no other rights than these.
        sql << QStringLiteral("CREATE USER IF NOT EXISTS %1 IDENTIFIED BY %2;").arg(account, secret)
            << QStringLiteral("ALTER USER %1 IDENTIFIED BY %2;").arg(account, secret)
            << QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM %1;").arg(account)
            << QStringLiteral("GRANT %1 ON ORVANE.* TO %2;").arg(DataRights, account);
    }
    return sql;
}

QStringList sqlServerStatements(const QString& secret)
{
    // ALTER LOGIN resets an existing login's password. USE switches to the product database so the
    // database user is made there, and the two fixed roles give it read and write on all its
    // tables.
    return {
        QStringLiteral("IF NOT EXISTS (SELECT * FROM sys.server_principals WHERE name = 'ORVUSER') "
                       "CREATE LOGIN ORVUSER WITH PASSWORD = %1;")
            .arg(secret),
        QStringLiteral("ALTER LOGIN ORVUSER WITH PASSWORD = %1;").arg(secret),
        QStringLiteral("USE Orvane;"),
        QStringLiteral("IF NOT EXISTS (SELECT * FROM sys.database_principals WHERE name = 'ORVUSER') "
                       "CREATE USER ORVUSER FOR LOGIN ORVUSER;"),
        QStringLiteral("EXEC sp_addrolemember 'db_datareader', 'ORVUSER';"),
        QStringLiteral("EXEC sp_addrolemember 'db_datawriter', 'ORVUSER';"),
    };
}

// PostgreSQL's CREATE ROLE has no IF NOT EXISTS, so loginExists chooses between CREATE and ALTER.
// ALTER applies the same attributes, so an existing role also loses superuser, database and role
// creation.
QStringList postgreSqlStatements(const QString& secret, bool loginExists)
{
    // Quoted, so the role keeps its upper-case name and UID=ORVUSER logs in.
    const QString role = QStringLiteral("\"ORVUSER\"");
    const QString attributes = QStringLiteral("LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE PASSWORD ");
    return {
        QStringLiteral("%1 ROLE %2 WITH %3%4;")
            .arg(loginExists ? QStringLiteral("ALTER") : QStringLiteral("CREATE"), role, attributes, secret),
        QStringLiteral("GRANT CONNECT ON DATABASE orvane TO %1;").arg(role),
        QStringLiteral("GRANT USAGE ON SCHEMA public TO %1;").arg(role),
        QStringLiteral("GRANT %1 ON ALL TABLES IN SCHEMA public TO %2;").arg(DataRights, role),
        QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO %1;").arg(role),
        // Only a table's owner may analyse it: the script's function does it for the programs.
        QStringLiteral("GRANT EXECUTE ON FUNCTION %1(text) TO %2;").arg(SqlDialect::AnalyseFunction, role),
    };
}

} // namespace

bool wantsDefaultLogin(const SetupChoices& choices, const QString& defaultPassword)
{
    // An empty configured default password never matches, so nothing is created then.
    return !defaultPassword.isEmpty() && choices.SQLUser == DefaultLoginName
        && choices.SQLPass == defaultPassword;
}

QStringList defaultLoginStatements(SqlDialect::Server server, const QString& password,
                                   bool loginExists)
{
    // The password is turned into the dialect's literal once and reused by every statement that
    // needs it.
    const QString secret = SqlDialect(server).literal(password);
    switch (server) {
    case SqlDialect::Server::MySql: return mySqlStatements(secret);
    case SqlDialect::Server::SqlServer: return sqlServerStatements(secret);
    case SqlDialect::Server::PostgreSql: return postgreSqlStatements(secret, loginExists);
    }
    // Reached only for a server value outside the enumeration.
    return {};
}

bool CreateDefaultLogin(const QString& connection, SqlDialect::Server server,
                        const QString& password, QString* error)
{
    Recordset rs(connection);
    bool exists = false;
    // The lookup binds the name as a parameter; a returned row means the role exists.
    if (server == SqlDialect::Server::PostgreSql) {
        if (!rs.open(QStringLiteral("SELECT rolname FROM pg_roles WHERE rolname = ?"),
                     {DefaultLoginName})) {
            if (error)
                *error = QStringLiteral("The login ORVUSER could not be looked up: ") + rs.lastError();
            return false;
        }
        exists = !rs.eof();
        // The lookup's result is closed before the same Recordset executes the statements.
        rs.close();
    }
    const QStringList statements = defaultLoginStatements(server, password, exists);
    for (const QString& sql : statements) {
        if (!rs.execute(sql)) {
            // The server's text may quote the statement; keep the password out.
            QString why = rs.lastError();
            if (!password.isEmpty())
                why.replace(password, QStringLiteral("****"));
            if (error)
                *error = QStringLiteral("The login ORVUSER could not be created: ") + why;
            return false;
        }
    }
    return true;
}

} // namespace DbSetup
