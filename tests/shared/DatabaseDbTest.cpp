/*
 * Runs each case against every server type in TestDatabase::ServerTypes, using the reports tool's
 * shared connection, whose settings come from a temporary registry. SetUp applies the test-server
 * requirement for the type, opens the shared connection and empties the raw data table and the
 * sites from ID 900 up. TearDown empties them again and closes the connection, so rows one case
 * writes never reach the next. The cases cover the settings globals, opening and closing the
 * shared and named connections, Recordset reads, writes and errors, opening time-outs through a
 * relay, and logins whose values hold connection-string separators.
 */
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SilenceWatch.h"
#include "shared/SqlDialect.h"
#include "support/CuttingRelay.h"
#include "support/OpeningStatements.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QSqlDatabase>

#include <functional>
#include <gtest/gtest.h>

namespace {

// Each case runs against both real servers, as ORVUSER on the ORVANE
// database, through the shared connection of the reports tool.
class DatabaseDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        // A fatal failure here keeps the test body from running, so no case runs without an open
        // shared connection.
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        // Rows left by an earlier case or run would otherwise change counts such as the one
        // checked in RecordsetAddsReadsAndChangesRows.
        clearTables();
    }

    void TearDown() override
    {
        clearTables();
        CloseDatabase();
    }

    void clearTables()
    {
        // An empty name means no shared connection, as after CloseDatabase, so no statement is
        // sent.
        if (DbConnection.isEmpty())
            return;
        Recordset rs(DbConnection);
        rs.execute("DELETE FROM tblrawdata");
        // Only sites from 900 up are removed; cases add theirs in that range (901), so lower rows
        // stay.
        rs.execute("DELETE FROM tblsite WHERE ID >= 900");
    }

    // Registry the settings are read from; cases write product values into it and then reload the
    // settings.
    TempRegistry m_reg;
};

TEST_P(DatabaseDb, SettingsComeFromTheRegistryWithDefaults)
{
    EXPECT_EQ(DBType, GetParam());
    EXPECT_EQ(DBIP, "127.0.0.1");
    EXPECT_EQ(SQLUser, "ORVUSER");
    EXPECT_EQ(SQLPass, TestDatabase::fixtureValue("DefaultSQLPass"));
    EXPECT_FALSE(SQLPass.isEmpty());
    // Type 3 quotes values with a single quote and names with a double quote; the other types
    // quote values with a double quote and leave names bare.
    EXPECT_EQ(SqlQuote, GetParam() == "3" ? "'" : "\"");
    EXPECT_EQ(SqlNameQuote, GetParam() == "3" ? "\"" : "");

    m_reg.setProductValue("SQLUser", "someone");
    m_reg.setProductValue("SQLPass", "their;pass");
    // The registry is read again only here; the new user and the password with its semicolon both
    // come back as written.
    loadDatabaseSettings();
    EXPECT_EQ(SQLUser, "someone");
    EXPECT_EQ(SQLPass, "their;pass");
}

TEST_P(DatabaseDb, SharedConnectionOpensAndCloses)
{
    EXPECT_TRUE(Database::connection(DbConnection).isOpen());
    // Closing empties the connection name.
    CloseDatabase();
    EXPECT_TRUE(DbConnection.isEmpty());
    CloseDatabase(); // a second close does nothing
    EXPECT_TRUE(DbConnection.isEmpty());
    Recordset rs(DbConnection);
    // A Recordset on an empty name fails and reports text.
    EXPECT_FALSE(rs.open("SELECT * FROM tblsite"));
    EXPECT_FALSE(rs.lastError().isEmpty());
    // Reopened so TearDown clears the tables over an open connection.
    ASSERT_TRUE(OpenDatabase());
}

TEST_P(DatabaseDb, FailedOpenSaysWhyWithoutThePassword)
{
    // A wrong password that holds a separator at the real host, and the right password at port 1
    // of another loopback address.
    const struct {
        QString server;
        QString password;
    } cases[] = {{"127.0.0.1", "Wr0ng-pass;word"}, {"127.0.0.2:1", SQLPass}};
    for (const auto& c : cases) {
        DBIP = c.server;
        SQLPass = c.password;
        QString error;
        EXPECT_FALSE(OpenDatabase(&error)) << c.server.toStdString();
        EXPECT_FALSE(error.isEmpty());
        // The error text must not carry the password in either case.
        EXPECT_FALSE(error.contains(c.password)) << error.toStdString();
        // The name stays set after a failed open, but its connection is not open.
        EXPECT_FALSE(DbConnection.isEmpty());
        EXPECT_FALSE(Database::connection(DbConnection).isOpen());
    }
}

TEST_P(DatabaseDb, UnknownTypeLeavesEverythingAsItWas)
{
    DBType = "4";
    // A marker for a value derived from the type, to show that a failed open leaves it unchanged.
    SqlNameQuote = "x";
    const QString before = DbConnection;
    QString error;
    EXPECT_FALSE(OpenDatabase(&error));
    EXPECT_FALSE(error.isEmpty());
    // The shared connection name is kept when the type is unknown.
    EXPECT_EQ(DbConnection, before);
    EXPECT_EQ(SqlNameQuote, "x");
}

TEST_P(DatabaseDb, RecordsetAddsReadsAndChangesRows)
{
    // Values that would break a statement built as text are bound, so they
    // are stored exactly as they stand.
    const QStringList texts = {"plain", "O'Brien \"Bob\" C:\\Temp\\", "x'); DELETE FROM tblsite; --",
                               "", QString::fromUtf8("caf\xc3\xa9 \xc2\xa3"
                                                     "5")};
    // After each update the held row carries the written value, checked on the next line.
    Recordset writer(DbConnection);
    for (const QString& text : texts) {
        writer.addNew("tblrawdata");
        writer.setField("Data", text);
        // The site ID is written as text with leading zeros, and it reads back as "007" further
        // down.
        writer.setField("SiteID", "007");
        ASSERT_TRUE(writer.update()) << writer.lastError().toStdString();
        EXPECT_EQ(writer.field("Data"), text);
    }

    Recordset rs(DbConnection);
    ASSERT_TRUE(rs.open("SELECT * FROM tblrawdata WHERE SiteID = ? ORDER BY ID", {"007"}))
        << rs.lastError().toStdString();
    // The count equals the number of texts only because clearTables emptied the table first.
    ASSERT_EQ(rs.recordCount(), texts.size());
    // Field names match without regard to case.
    EXPECT_TRUE(rs.hasField("data") && rs.hasField("DATA") && rs.hasField("SiteId"));
    EXPECT_FALSE(rs.bof());
    for (const QString& text : texts) {
        ASSERT_FALSE(rs.eof());
        EXPECT_EQ(rs.field("DATA"), text);
        EXPECT_FALSE(rs.isNull("Data"));
        Recordset length(DbConnection);
        // The server's character count must equal the QString length, so no padding or re-encoding
        // crept in; the last text has 7 characters each way.
        ASSERT_TRUE(length.open("SELECT CHAR_LENGTH(Data) AS n FROM tblrawdata WHERE ID = ?", {rs.field("ID")}));
        EXPECT_EQ(length.field("n"), QString::number(text.size())) << "stored with extra characters";
        EXPECT_EQ(rs.field("siteid"), "007");
        // Captured is never set by these writes, yet it reads back non-empty.
        EXPECT_FALSE(rs.field("Captured").isEmpty());
        rs.moveNext();
    }
    EXPECT_TRUE(rs.eof());

    // Change one row by its key; the held row follows.
    rs.moveFirst();
    const QString id = rs.field("ID");
    // The row is changed through its ID column; the held row then shows the new value.
    rs.edit("tblrawdata", "ID");
    rs.setField("Data", "changed");
    ASSERT_TRUE(rs.update()) << rs.lastError().toStdString();
    EXPECT_EQ(rs.field("Data"), "changed");
    Recordset check(DbConnection);
    ASSERT_TRUE(check.open("SELECT Data FROM tblrawdata WHERE ID = ?", {id}));
    EXPECT_EQ(check.field("Data"), "changed");
    ASSERT_TRUE(check.open("SELECT COUNT(*) AS n FROM tblrawdata WHERE Data = ?", {"changed"}));
    // The alias is "n" but "N" finds it too; exactly one match shows that the update touched only
    // the keyed row.
    EXPECT_EQ(check.field("N"), "1");
}

TEST_P(DatabaseDb, QuotedNamesAndNullsReadBack)
{
    Recordset rs(DbConnection);
    rs.addNew("tblsite");
    // ID 901 lies in the range that clearTables removes.
    rs.setField("ID", 901);
    rs.setField("Name", "Depot");
    // These column names begin with a digit, which the name quoting must handle on both write and
    // read.
    rs.setField("3PTDatabase", "0");
    rs.setField("3PTUser", "root");
    ASSERT_TRUE(rs.update()) << rs.lastError().toStdString();

    ASSERT_TRUE(rs.open("SELECT * FROM tblsite WHERE ID = ?", {901}));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.field("3ptdatabase"), "0");
    EXPECT_EQ(rs.field("3PTUSER"), "root");
    EXPECT_EQ(rs.field("name"), "Depot");
    // A NULL column reports isNull and reads as an empty string, as an unknown field name does.
    EXPECT_TRUE(rs.isNull("Email"));
    EXPECT_EQ(rs.field("Email"), "");
    EXPECT_EQ(rs.field("NoSuchField"), "");

    // With no rows, the recordset is at both eof and bof.
    ASSERT_TRUE(rs.open("SELECT * FROM tblsite WHERE ID = ?", {999999}));
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_TRUE(rs.eof());
    EXPECT_TRUE(rs.bof());
}

TEST_P(DatabaseDb, StatementErrorsComeBackAsText)
{
    Recordset rs(DbConnection);
    EXPECT_FALSE(rs.execute("SELECT * FROM no_such_table"));
    EXPECT_FALSE(rs.lastError().isEmpty());
    // An update with no addNew or edit pending fails.
    EXPECT_FALSE(rs.update()); // nothing pending
    EXPECT_TRUE(rs.execute("DELETE FROM tblrawdata WHERE SiteID = ?", {"none"}));
    // A delete that matches nothing still succeeds, with a count of 0.
    EXPECT_EQ(rs.rowsAffected(), 0);
}

TEST_P(DatabaseDb, OwnConnectionsOpenBesideTheSharedOneAndKnowTheirServer)
{
    const QString name = "own";
    // One named connection is opened from the program settings, the other from a connection string
    // built for the product.
    const std::function<bool(QString*)> opens[] = {
        [&](QString* error) { return Database::openConnection(programDatabaseSettings(), name, error); },
        [&](QString* error) {
            return Database::openConnection(ConnectionString::forProduct(GetParam(), "127.0.0.1", SQLUser, SQLPass),
                                            name, error);
        },
    };
    for (const auto& open : opens) {
        QString error;
        ASSERT_TRUE(open(&error)) << error.toStdString();
        ASSERT_TRUE(Database::dialect(name));
        EXPECT_EQ(Database::dialect(name)->dbType(), GetParam());
        // Opening a named connection leaves the shared connection's dialect as it was.
        EXPECT_EQ(Database::dialect(DbConnection)->dbType(), GetParam());
        Recordset rs(name);
        EXPECT_TRUE(rs.open("SELECT * FROM tblsite"));
        Database::closeConnection(name);
        // After closing, the name has neither a valid connection nor a dialect, and a Recordset
        // still holding the name fails.
        EXPECT_FALSE(Database::connection(name).isValid());
        EXPECT_FALSE(Database::dialect(name));
        EXPECT_FALSE(rs.open("SELECT * FROM tblsite"));
    }
}

// A long run's connection (through a relay at the server's port on another
// loopback address): it opens within its opening's limit, though its calls
// may wait far longer, and a clone of it takes both limits from it.
TEST_P(DatabaseDb, AConnectionOpensWithinItsOpeningsLimitAndItsCloneTakesBothLimits)
{
    CuttingRelay relay(GetParam(), "127.0.0.2");
    m_reg.setProductValue("DBIP", "127.0.0.2"); // the control run's connection passes the relay too
    DatabaseSettings settings = programDatabaseSettings();
    settings.host = "127.0.0.2";
    // The first limit (2 seconds) is the opening limit named in the expected error; the second
    // (300) is the call limit the clone must take over.
    settings.timeouts = DatabaseSettings::Timeouts{2, 300, 2};
    const QString opened = "The database server 127.0.0.2 did not answer within 2 seconds while the connection opened.";
    QString error;

    // The relay holds the last opening statement, so the open must give up at the 2-second opening
    // limit instead of waiting for the 300-second call limit; the relay counts one cut.
    ASSERT_FALSE(OpeningStatements::holdLast(relay).isEmpty());
    EXPECT_FALSE(Database::openConnection(settings, "LongRun", &error));
    EXPECT_EQ(error, opened);
    EXPECT_EQ(relay.cuts(), 1);

    // The same name opens once nothing is held.
    ASSERT_TRUE(Database::openConnection(settings, "LongRun", &error)) << error.toStdString();
    ASSERT_FALSE(OpeningStatements::holdLast(relay).isEmpty());
    // A clone opens its own connection through the relay, so holding an opening statement again
    // makes it fail with the same opening-limit text.
    EXPECT_FALSE(Database::cloneConnection("LongRun", "Beside", &error));
    EXPECT_EQ(error, opened);
    ASSERT_TRUE(Database::cloneConnection("LongRun", "Beside", &error)) << error.toStdString();
    // The clone's call limit is 300, taken from LongRun's settings.
    EXPECT_EQ(SilenceWatch::limit(Database::connection("Beside").driver()), 300);
    Database::closeConnection("Beside");
    Database::closeConnection("LongRun");
}

TEST_P(DatabaseDb, LoginValuesWithSeparatorsReachTheServerWhole)
{
    // A login whose password holds a semicolon, braces and ".dsn" (which the
    // ODBC layer would otherwise take for a data source file).
    const QString type = GetParam();
    const QString user = "orv_odd_login";
    const QString password = "a;b}c.dsn{d=e";
    const SqlDialect dialect = *SqlDialect::forType(type);
    const QString admin = "admin";
    QString error;
    // An admin connection to the server's own system database ("postgres" for type 3, "mysql"
    // otherwise) creates the odd login.
    ASSERT_TRUE(Database::openConnection(
        ConnectionString::build(type, "127.0.0.1", type == "3" ? "postgres" : "mysql",
                                TestDatabase::adminUser(type), TestDatabase::adminPassword(type),
                                ConnectionString::StandardOption),
        admin, &error))
        << error.toStdString();
    Recordset rs(admin);
    // On MySQL the account is made for both localhost and any host; on PostgreSQL a single role
    // name is quoted by the dialect.
    const QStringList accounts = type == "3" ? QStringList{dialect.name(user)}
                                             : QStringList{"'" + user + "'@'localhost'", "'" + user + "'@'%'"};
    const QString drop = type == "3" ? "DROP ROLE IF EXISTS %1" : "DROP USER IF EXISTS %1";
    for (const QString& account : accounts) {
        // Dropped first, so an account left by an interrupted run does not make the create fail.
        rs.execute(drop.arg(account));
        const QString create = type == "3" ? "CREATE ROLE %1 LOGIN PASSWORD %2" : "CREATE USER %1 IDENTIFIED BY %2";
        // The password goes into the statement as a dialect literal, so its separators reach the
        // server as part of the value.
        ASSERT_TRUE(rs.execute(create.arg(account, dialect.literal(password)))) << rs.lastError().toStdString();
        if (type == "1") {
            // Type 1 logins read the product database only after this grant.
            ASSERT_TRUE(rs.execute("GRANT SELECT ON ORVANE.* TO " + account)) << rs.lastError().toStdString();
        }
    }

    // The result is kept rather than asserted, so the accounts are dropped and the admin
    // connection closed before the check at the end.
    const bool opened = Database::openConnection(
        ConnectionString::forProduct(type, "127.0.0.1", user, password), "odd", &error);
    Database::closeConnection("odd");
    for (const QString& account : accounts)
        rs.execute(drop.arg(account));
    Database::closeConnection(admin);
    EXPECT_TRUE(opened) << error.toStdString();
}

// One instance per server type, each named by TestDatabase::serverName.
INSTANTIATE_TEST_SUITE_P(Servers, DatabaseDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
