/*
 * Checks without any server that adminConnectionString builds each server's connection string,
 * with its driver, the chosen database or the server's own default, and the admin credentials. It
 * also checks the exact title and text of the prompt about an existing database.
 */
#include "dbsetup/DatabaseCreation.h"

#include <gtest/gtest.h>

using namespace DbSetup;

// An empty database name picks the server's own database: mysql, master or postgres. A given name
// replaces it. No DBType at all yields the PostgreSQL string, as the last case shows.
TEST(DatabaseCreation, AdminConnectionStrings)
{
    using Server = SqlDialect::Server;
    const struct {
        std::optional<Server> type; // none: no server chosen
        QString database, expected;
    } cases[] = {
        {Server::MySql, {}, "DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;DATABASE=mysql;UID=admin;PWD=pw;OPTION=043299"},
        {Server::SqlServer, {}, "PROVIDER=SQLNCLI.1;SERVER=127.0.0.1;DATABASE=master;UID=admin;PWD=pw;OPTION=043299"},
        {Server::PostgreSql, {}, "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;DATABASE=postgres;UID=admin;PWD=pw;OPTION=043299"},
        {Server::PostgreSql, "orvane", "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;DATABASE=orvane;UID=admin;PWD=pw;OPTION=043299"},
        {std::nullopt, {}, "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;DATABASE=postgres;UID=admin;PWD=pw;OPTION=043299"},
    };
    for (const auto& c : cases) {
        SetupChoices choices;
        // Left unset, DBType keeps whatever SetupChoices starts with.
        if (c.type)
            choices.DBType = *c.type;
        choices.DBIP = "127.0.0.1";
        choices.AdminUser = "admin";
        choices.AdminPass = "pw";
        EXPECT_EQ(adminConnectionString(choices, c.database), c.expected);
    }
}

// The text must match word for word, CR LF pairs included, because the creation test compares what
// the prompt actually showed against these constants.
TEST(DatabaseCreation, DetectedPromptText)
{
    EXPECT_EQ(DatabaseDetectedTitle, "Database Detected");
    EXPECT_EQ(DatabaseDetectedText,
              "An existing ORVANE database has been detected. Do you wish to remove the current "
              "database and create a new one?\r\n\r\nYes - Removes old database and installs a new "
              "one (loses all current data)\r\nNo - Keeps old database, but does not add new changes "
              "that Orvane may require for the new version.");
}
