#include "shared/ConnectionString.h"
#include "support/ScopedEnv.h"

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
    const ScopedEnv pgPort("PGPORT", std::nullopt);
    const OpenCase cases[] = {
        // SQL Server goes through FreeTDS, on the default port or the one given.
        OpenCase{"PROVIDER=SQLNCLI.1;SERVER=10.0.0.5;DATABASE=ORVANE;UID=ORVUSER;PWD=secret;OPTION=165932",
                 "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1433;TDS_Version=7.2;DATABASE=ORVANE;UID=ORVUSER;PWD=secret"},
        OpenCase{"PROVIDER=SQLNCLI.1;SERVER=10.0.0.5,1533;DATABASE=master;UID=sa;PWD={a;b}};c};OPTION=043299",
                 "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1533;TDS_Version=7.2;DATABASE=master;UID=sa;PWD={a;b}};c}"},
        // MariaDB: the trace-log (4) and named-pipe (8192) bits are cleared.
        OpenCase{"DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;DATABASE=ORVANE;UID=ORVUSER;PWD=secret;OPTION=165932",
                 "DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;PORT=3306;DATABASE=ORVANE;UID=ORVUSER;PWD=secret;"
                 "OPTION=165928"},
        OpenCase{"DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;DATABASE=mysql;UID=root;PWD={p;OPTION=1};OPTION=043299",
                 "DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;PORT=3306;DATABASE=mysql;UID=root;PWD={p;OPTION=1};"
                 "OPTION=35107"},
        // PostgreSQL is opened as built, with its port; anything else as built.
        OpenCase{"DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;DATABASE=orvane;UID=ORVUSER;PWD=secret;OPTION=165932",
                 "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;PORT=5432;DATABASE=orvane;UID=ORVUSER;PWD=secret;"
                 "OPTION=165932"},
        OpenCase{"DSN=orvane;UID=ORVUSER", "DSN=orvane;UID=ORVUSER"},
        OpenCase{"", ""},
    };
    for (const OpenCase& c : cases)
        EXPECT_EQ(odbcConnectionString(c.built).toStdString(), c.opened);
}

// The port each opened string names, so that its driver connects there and
// nowhere else: the string's own; else PostgreSQL's from PGPORT where that
// names one, as psqlODBC takes it; else the default. MariaDB's driver takes
// no port from MYSQL_TCP_PORT with an OPTION, so neither does the string.
TEST(ConnectionString, OpenedStringNamesThePortItsDriverConnectsTo)
{
    const QString pg = ConnectionString::forProduct("3", "127.0.0.1", "u", "p");
    const QString pgOpened = "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;PORT=%1;DATABASE=orvane;UID=u;PWD=p;OPTION=165932";
    const struct {
        const char* pgPort; // nullptr: unset
        QString built;
        QString opened;
        std::optional<int> port;
    } cases[] = {
        {nullptr, pg, pgOpened.arg(5432), 5432},
        {"5433", pg, pgOpened.arg(5433), 5433},
        {"1", pg, pgOpened.arg(1), 1},
        {"65535", pg, pgOpened.arg(65535), 65535},
        // Anything but a port in PGPORT leaves the default.
        {"0", pg, pgOpened.arg(5432), 5432},
        {"65536", pg, pgOpened.arg(5432), 5432},
        {"-5433", pg, pgOpened.arg(5432), 5432},
        {"5433x", pg, pgOpened.arg(5432), 5432},
        {"5433,5434", pg, pgOpened.arg(5432), 5432},
        {"", pg, pgOpened.arg(5432), 5432},
        // A Unix socket's folder: libpq names the socket file after the port.
        {"5433", ConnectionString::forProduct("3", "/tmp/pg", "u", "p"),
         "DRIVER={PostgreSQL ANSI};SERVER=/tmp/pg;PORT=5433;DATABASE=orvane;UID=u;PWD=p;OPTION=165932", 5433},
        // The time-outs go after the port.
        {"5433", ConnectionString::withTimeouts(pg, 2, 3),
         "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;PORT=5433;DATABASE=orvane;UID=u;PWD=p;OPTION=165932;"
         "pqopt={connect_timeout=2 tcp_user_timeout=3000}",
         5433},
        // A string's own port stands, whatever the environment says.
        {"5433", pg + ";PORT=6000", "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;DATABASE=orvane;UID=u;PWD=p;OPTION=165932;PORT=6000",
         6000},
        {"5433", "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;port=x;DATABASE=orvane",
         "DRIVER={PostgreSQL ANSI};SERVER=127.0.0.1;port=x;DATABASE=orvane", std::nullopt},
        // A server address holding pieces stays one value: its text adds no port.
        {"5433", ConnectionString::forProduct("3", "127.0.0.1;PORT=6000", "u", "p"),
         "DRIVER={PostgreSQL ANSI};SERVER={127.0.0.1;PORT=6000};PORT=5433;DATABASE=orvane;UID=u;PWD=p;OPTION=165932",
         5433},
        {nullptr, ConnectionString::forProduct("1", "127.0.0.1", "u", "p"),
         "DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;PORT=3306;DATABASE=ORVANE;UID=u;PWD=p;OPTION=165928", 3306},
        {nullptr, ConnectionString::forProduct("1", "127.0.0.1", "u", "p") + ";PORT=3998",
         "DRIVER={MySQL ODBC 5.1 Driver};SERVER=127.0.0.1;DATABASE=ORVANE;UID=u;PWD=p;OPTION=165928;PORT=3998", 3998},
        // SQL Server's port as FreeTDS takes it; no port for another driver.
        {nullptr, ConnectionString::forProduct("2", "10.0.0.5,1533", "u", "p"),
         "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1533;TDS_Version=7.2;DATABASE=ORVANE;UID=u;PWD=p", 1533},
        {"5433", "DSN=orvane", "DSN=orvane", std::nullopt},
    };
    const ScopedEnv mariaDbPort("MYSQL_TCP_PORT", "3999");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.built.toStdString() + (c.pgPort ? std::string(" PGPORT=") + c.pgPort : std::string()));
        const ScopedEnv pgPort("PGPORT", c.pgPort ? std::optional<QByteArray>(c.pgPort) : std::nullopt);
        const QString opened = odbcConnectionString(c.built);
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(portOf(opened), c.port);
    }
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
