#include "shared/ConnectionString.h"

#include <gtest/gtest.h>

namespace {

struct BuildCase {
    const char* dbType;
    const char* server;
    const char* user;
    const char* password;
    const char* expected;
};

TEST(ConnectionString, ProductStringIsBuiltPieceByPiece)
{
    const BuildCase cases[] = {
        BuildCase{"1", "127.0.0.1", "ORVUSER", "secret",
                  "DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;DATABASE=ORVANE;UID=ORVUSER;PWD=secret;OPTION=165932"},
        BuildCase{"2", "10.0.0.5", "ORVUSER", "secret",
                  "PROVIDER=SQLNCLI.1;SERVER=10.0.0.5;DATABASE=ORVANE;UID=ORVUSER;PWD=secret;OPTION=165932"},
        BuildCase{"3", "127.0.0.1", "ORVUSER", "secret",
                  "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;DATABASE=orvane;UID=ORVUSER;PWD=secret;OPTION=165932"},
        // An empty address leaves "SERVER=" directly before its semicolon.
        BuildCase{"1", "", "ORVUSER", "secret",
                  "DRIVER={MySQL ODBC 5.1 Driver};SERVER=;DATABASE=ORVANE;UID=ORVUSER;PWD=secret;OPTION=165932"},
        // A value holding ";" or a brace is enclosed in braces, "}" doubled;
        // other characters go in as they stand.
        BuildCase{"1", "127.0.0.1", "ORVUSER", "pa;ss",
                  "DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;DATABASE=ORVANE;UID=ORVUSER;PWD={pa;ss};OPTION=165932"},
        BuildCase{"3", "127.0.0.1", "us{er", "a}b",
                  "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;DATABASE=orvane;UID={us{er};PWD={a}}b};OPTION=165932"},
        BuildCase{"1", "127.0.0.1", "O'Brien", "x=y \"z\"",
                  "DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;DATABASE=ORVANE;UID=O'Brien;PWD=x=y \"z\";OPTION=165932"},
        // No other server type builds a string.
        BuildCase{"4", "127.0.0.1", "ORVUSER", "secret", ""},
        BuildCase{"", "127.0.0.1", "ORVUSER", "secret", ""},
    };
    for (const BuildCase& c : cases) {
        EXPECT_EQ(ConnectionString::forProduct(c.dbType, c.server, c.user, c.password).toStdString(),
                  c.expected);
    }
}

TEST(ConnectionString, WizardPassesItsOwnDatabaseAndOption)
{
    EXPECT_EQ(ConnectionString::build("3", "127.0.0.1", "postgres", "postgres", "pw",
                                      ConnectionString::WizardOption),
              "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;DATABASE=postgres;UID=postgres;PWD=pw;OPTION=043299");
}

struct OpenCase {
    const char* built;
    const char* opened;
};

TEST(ConnectionString, OpenedStringIsWhatTheLinuxDriversNeed)
{
    const OpenCase cases[] = {
        // SQL Server goes through FreeTDS, on the default port or the one given.
        OpenCase{"PROVIDER=SQLNCLI.1;SERVER=10.0.0.5;DATABASE=ORVANE;UID=ORVUSER;PWD=secret;OPTION=165932",
                 "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1433;TDS_Version=7.2;DATABASE=ORVANE;UID=ORVUSER;PWD=secret"},
        OpenCase{"PROVIDER=SQLNCLI.1;SERVER=10.0.0.5,1533;DATABASE=master;UID=sa;PWD={a;b}};c};OPTION=043299",
                 "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1533;TDS_Version=7.2;DATABASE=master;UID=sa;PWD={a;b}};c}"},
        // MariaDB: the trace-log (4) and named-pipe (8192) bits are cleared.
        OpenCase{"DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;DATABASE=ORVANE;UID=ORVUSER;PWD=secret;OPTION=165932",
                 "DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;DATABASE=ORVANE;UID=ORVUSER;PWD=secret;OPTION=165928"},
        OpenCase{"DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;DATABASE=mysql;UID=root;PWD={p;OPTION=1};OPTION=043299",
                 "DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;DATABASE=mysql;UID=root;PWD={p;OPTION=1};OPTION=35107"},
        // PostgreSQL and anything else are opened as built.
        OpenCase{"DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;DATABASE=orvane;UID=ORVUSER;PWD=secret;OPTION=165932",
                 "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;DATABASE=orvane;UID=ORVUSER;PWD=secret;OPTION=165932"},
        OpenCase{"", ""},
    };
    for (const OpenCase& c : cases)
        EXPECT_EQ(odbcConnectionString(c.built).toStdString(), c.opened);
}

TEST(ConnectionString, LoginIsSplitOffForOpening)
{
    const OdbcLogin login = splitLogin(
        "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;DATABASE=orvane;UID={a;b};PWD={x}}.dsn;y};OPTION=165932");
    EXPECT_EQ(login.connection, "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;DATABASE=orvane;OPTION=165932");
    EXPECT_EQ(login.user, "{a;b}");
    EXPECT_EQ(login.password, "{x}}.dsn;y}");
}

// The server a message names, as the settings spell it.
TEST(ConnectionString, ServerIsReadBackAsWritten)
{
    const struct {
        QString server;
        QString read;
    } cases[] = {
        {"db.example.net", "db.example.net"},
        {"127.0.0.2", "127.0.0.2"},
        {"odd;name}", "odd;name}"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serverOf(ConnectionString::forProduct("3", c.server, "u", "p")), c.read) << c.server.toStdString();
    EXPECT_EQ(serverOf("DRIVER={PostgreSQL ANSI};DATABASE=orvane"), "");
}

} // namespace
