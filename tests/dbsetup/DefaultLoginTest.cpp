/*
 * Checks the default daily login in two parts. wantsDefaultLogin decides from the chosen SQL user
 * and password whether that login is wanted at all. defaultLoginStatements turns a password into
 * each server's SQL that creates or updates the login and grants it row rights on the product
 * database. The expected statements are matched in full, so any change to quoting, order or grants
 * fails here.
 */
#include "dbsetup/DefaultLogin.h"

#include <gtest/gtest.h>

using namespace DbSetup;

TEST(DefaultLogin, CreatedOnlyForTheDefaultAccountWithTheDefaultPassword)
{
    // Each case compares exactly: a lowercase user, a differently cased password or a trailing
    // space in the user makes it the installer's own login, not the default one.
    const struct {
        QString user, pass, defaultPass;
        bool wanted;
    } cases[] = {
        {"ORVUSER", "quilfern", "quilfern", true},
        {"orvuser", "quilfern", "quilfern", false},
        {"ORVUSER", "Quilfern", "quilfern", false},
        {"ORVUSER ", "quilfern", "quilfern", false},
        {"sales", "quilfern", "quilfern", false},
        {"ORVUSER", "", "", false}, // no default password configured: never a login without one
    };
    for (const auto& c : cases) {
        SetupChoices choices;
        choices.SQLUser = c.user;
        choices.SQLPass = c.pass;
        // The streamed user and password name the failing row, since the case table has no labels.
        EXPECT_EQ(wantsDefaultLogin(choices, c.defaultPass), c.wanted)
            << c.user.toStdString() << "/" << c.pass.toStdString();
    }
}

TEST(DefaultLogin, StatementsGrantRowRightsOnTheProductDatabaseOnly)
{
    const struct {
        SqlDialect::Server server;
        bool exists;
        QStringList expected;
    } cases[] = {
        {SqlDialect::Server::MySql, false, {R"(CREATE USER IF NOT EXISTS 'ORVUSER'@'%' IDENTIFIED BY "pa""ss\\w";)", R"(ALTER USER 'ORVUSER'@'%' IDENTIFIED BY "pa""ss\\w";)", R"(REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'ORVUSER'@'%';)", R"(GRANT SELECT, INSERT, UPDATE, DELETE ON ORVANE.* TO 'ORVUSER'@'%';)", R"(CREATE USER IF NOT EXISTS 'ORVUSER'@'localhost' IDENTIFIED BY "pa""ss\\w";)", R"(ALTER USER 'ORVUSER'@'localhost' IDENTIFIED BY "pa""ss\\w";)", R"(REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'ORVUSER'@'localhost';)", R"(GRANT SELECT, INSERT, UPDATE, DELETE ON ORVANE.* TO 'ORVUSER'@'localhost';)"}},
        {SqlDialect::Server::SqlServer, false, {R"(IF NOT EXISTS (SELECT * FROM sys.server_principals WHERE name = 'ORVUSER') CREATE LOGIN ORVUSER WITH PASSWORD = 'pa"ss\w';)", R"(ALTER LOGIN ORVUSER WITH PASSWORD = 'pa"ss\w';)", "USE Orvane;", "IF NOT EXISTS (SELECT * FROM sys.database_principals WHERE name = 'ORVUSER') CREATE USER ORVUSER FOR LOGIN ORVUSER;", "EXEC sp_addrolemember 'db_datareader', 'ORVUSER';", "EXEC sp_addrolemember 'db_datawriter', 'ORVUSER';"}},
        {SqlDialect::Server::PostgreSql, false, {R"(CREATE ROLE "ORVUSER" WITH LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE PASSWORD 'pa"ss\w';)", R"(GRANT CONNECT ON DATABASE orvane TO "ORVUSER";)", R"(GRANT USAGE ON SCHEMA public TO "ORVUSER";)", R"(GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO "ORVUSER";)", R"(GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO "ORVUSER";)", R"(GRANT EXECUTE ON FUNCTION orvane_analyze(text) TO "ORVUSER";)"}},
    };
    // The password holds a double quote and a backslash so each dialect's quoting shows: MySQL
    // doubles both inside its double-quoted literal, while SQL Server and PostgreSQL keep both
    // unchanged inside single quotes.
    for (const auto& c : cases)
        EXPECT_EQ(defaultLoginStatements(c.server, R"(pa"ss\w)", c.exists), c.expected);

    // With exists true the PostgreSQL batch opens with ALTER ROLE instead of CREATE ROLE, and a
    // single quote is doubled, so it's becomes 'it''s'.
    const QStringList again = defaultLoginStatements(SqlDialect::Server::PostgreSql, "it's", true);
    EXPECT_EQ(again.value(0),
              R"(ALTER ROLE "ORVUSER" WITH LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE PASSWORD 'it''s';)");
}
