/*
 * Checks DatabaseSettings without a server: the mapping between type codes and server kinds in
 * both directions, reading the settings from a temporary registry with its defaults, and the
 * connection strings each type builds with and without time-outs.
 */
#include "shared/DatabaseSettings.h"

#include "support/TempRegistry.h"

#include <gtest/gtest.h>

namespace {

using Server = DatabaseSettings::Server;

TEST(DatabaseSettings, TypeCodesBothWays)
{
    const struct {
        const char* code;
        std::optional<Server> server;
        const char* valueQuote;
    } cases[] = {
        {"1", Server::MySql, "\""},
        {"2", Server::SqlServer, "'"},
        {"3", Server::PostgreSql, "'"},
        // Anything else names no server and is kept as it stands.
        {"4", std::nullopt, "\""},
        {"", std::nullopt, "\""},
        {" 1", std::nullopt, "\""},
        {"01", std::nullopt, "\""},
    };
    for (const auto& c : cases) {
        DatabaseSettings settings;
        // setType keeps the code as given, even when it names no server, as the type() check on
        // the next lines shows.
        settings.setType(c.code);
        EXPECT_EQ(settings.server(), c.server) << c.code;
        EXPECT_EQ(settings.type(), c.code);
        // A dialect exists exactly when the code names a server.
        EXPECT_EQ(settings.dialect().has_value(), c.server.has_value()) << c.code;
        // Types 2 and 3 quote values with a single quote; type 1 and every unknown code use a
        // double quote.
        EXPECT_EQ(settings.valueQuote(), c.valueQuote) << c.code;
        if (c.server) {
            DatabaseSettings chosen;
            // Choosing the server writes back the same code, so each code maps both ways.
            chosen.setServer(*c.server);
            EXPECT_EQ(chosen.type(), c.code);
        }
    }
}

TEST(DatabaseSettings, ReadFromTheRegistryWithDefaults)
{
    const struct {
        const char* user;
        const char* password;
        const char* expectedUser;
        const char* expectedPassword;
    } cases[] = {
        {"", "", "ORVUSER", "quilfern"},
        {"sales", "", "sales", "quilfern"},
        {"", "their;pass", "ORVUSER", "their;pass"},
        {"sales", "other", "sales", "other"},
    };
    for (const auto& c : cases) {
        // A fresh registry for each case, so values from one case do not carry into the next.
        TempRegistry reg;
        reg.setProductValue("DBType", "3");
        reg.setProductValue("DBIP", "10.0.0.5");
        reg.setProductValue("DefaultSQLPass", "quilfern");
        // An empty user falls back to ORVUSER, and an empty password falls back to the registry's
        // DefaultSQLPass value.
        reg.setProductValue("SQLUser", c.user);
        reg.setProductValue("SQLPass", c.password);
        const DatabaseSettings settings = DatabaseSettings::read();
        EXPECT_EQ(settings.server(), Server::PostgreSql);
        EXPECT_EQ(settings.host, "10.0.0.5");
        EXPECT_EQ(settings.user, c.expectedUser);
        EXPECT_EQ(settings.password, c.expectedPassword);
    }

    // With nothing in the registry there is no server and the type is empty, but the user still
    // gets its default.
    TempRegistry empty;
    const DatabaseSettings none = DatabaseSettings::read();
    EXPECT_FALSE(none.server());
    EXPECT_EQ(none.type(), "");
    EXPECT_EQ(none.user, "ORVUSER");
}

TEST(DatabaseSettings, ConnectionStrings)
{
    const struct {
        const char* code;
        const char* product;
        const char* wizard; // the "postgres" database with the wizard's option
        const char* timed;  // what time-outs of 5 and 15 seconds add
    } cases[] = {
        {"1", "DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;DATABASE=ORVANE;UID=ORVUSER;PWD=secret;OPTION=165932",
         "DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;DATABASE=postgres;UID=ORVUSER;PWD=secret;OPTION=043299",
         ";CONN_TIMEOUT=5;READ_TIMEOUT=15;WRITE_TIMEOUT=15"},
        {"2", "PROVIDER=SQLNCLI.1;SERVER=127.0.0.1;DATABASE=ORVANE;UID=ORVUSER;PWD=secret;OPTION=165932",
         "PROVIDER=SQLNCLI.1;SERVER=127.0.0.1;DATABASE=postgres;UID=ORVUSER;PWD=secret;OPTION=043299", ""},
        {"3", "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;DATABASE=orvane;UID=ORVUSER;PWD=secret;OPTION=165932",
         "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;DATABASE=postgres;UID=ORVUSER;PWD=secret;OPTION=043299",
         ";pqopt={connect_timeout=5 tcp_user_timeout=15000}"},
        {"4", "", "", ""},
    };
    // Type 3 names the product database in lower case, and an unknown type ("4") gives empty
    // strings even when time-outs are set.
    for (const auto& c : cases) {
        DatabaseSettings settings;
        settings.setType(c.code);
        settings.host = "127.0.0.1";
        settings.user = "ORVUSER";
        // The semicolon would split the string unless the password is braced, giving
        // PWD={se;cret}.
        settings.password = "se;cret";
        // The password is braced, as every string of the programs writes it.
        EXPECT_EQ(settings.connectionString(), QString(c.product).replace("PWD=secret", "PWD={se;cret}")) << c.code;
        // A database name and an option replace the product database and its option.
        EXPECT_EQ(settings.connectionString("postgres", "043299"),
                  QString(c.wizard).replace("PWD=secret", "PWD={se;cret}"))
            << c.code;

        // Type 1 adds the 5-second connect time-out and 15 seconds for both read and write; type 3
        // gives tcp_user_timeout in milliseconds (15 becomes 15000); type 2 adds nothing.
        settings.timeouts = DatabaseSettings::Timeouts{5, 15};
        EXPECT_EQ(settings.connectionString(), QString(c.product).replace("PWD=secret", "PWD={se;cret}") + c.timed)
            << c.code;
        EXPECT_EQ(settings.connectionString("postgres", "043299"),
                  QString(c.wizard).replace("PWD=secret", "PWD={se;cret}") + c.timed)
            << c.code;
    }
}

} // namespace
