/*
 * Runs the upgrade against a live server, once for each server type and table owner given by the
 * instantiation. SetUp makes a fresh product database, then, as the server's administrator, takes
 * it back to the 1.8 shape, seeds rows and creates the ORVANE login; TearDown rebuilds the setup
 * and drops that login. Each test runs UpgradeDatabase, then checks the result through
 * readUpgradeFacts on the administrator's connection or through the daily login ORVUSER. Every
 * helper shares the one connection name Admin, and the tests close it before each UpgradeDatabase
 * call.
 */
#include "dbsetup/DatabaseUpgrade.h"

#include "dbsetup/CommandLine.h"
#include "dbsetup/DatabaseCreation.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/TableAnalysis.h"
#include "support/SetupDatabase.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace DbSetup;

namespace {

// Connection name shared by asAdmin, openAdmin, facts and TearDown; at most one administrator
// connection is open at a time.
const QString Admin = QStringLiteral("upgrade_admin");
// Passed both to CreateDatabase and to UpgradeDatabase; the directory comes from the
// ORVANE_BINARY_DIR macro at compile time.
const QString DataFile = QStringLiteral(ORVANE_BINARY_DIR "/dbsetup/Data.dat");
// The creation script's statements of the tables the upgrade adds.
const QStringList NewTables = {QStringLiteral("CREATE TABLE tblcostcount"),
                               QStringLiteral("CREATE TABLE tblrawstores"),
                               QStringLiteral("CREATE TABLE tblimportstores")};

// Who owns the 1.8 tables: the administrator who made the database, as the
// 1.8 wizard left it (its logins were superusers), or the upgrade's login.
struct Layout18 {
    // "1" is taken as MySQL by mysql(); every other value follows the PostgreSQL branches.
    QString dbType;
    // Read only in the PostgreSQL branches; on MySQL the instantiation gives true and the flag
    // changes nothing.
    bool adminOwns;
};

// A fresh database brought back to the 1.8 layout (no tblcostcount,
// tblrawstores nor tblimportstores, ExtensionNo char(4), tblphonedata.ID a plain int without
// key), with the login ORVANE; each case leaves a fresh database behind.
class DatabaseUpgradeDb : public ::testing::TestWithParam<Layout18> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(type());
        // Prepared before create(), so that the choices read from the installed settings come from
        // this test's own registry.
        TestDatabase::useFixtureRegistry(m_reg, type());
        ASSERT_TRUE(create());
        // Quoted as a literal of the server's dialect so it can be spliced into CREATE USER or
        // ALTER ROLE.
        const QString password = SqlDialect(server()).literal(TestDatabase::fixtureValue("DefaultSQLPass"));
        QStringList shape;
        if (mysql()) {
            // MySQL treats 'ORVANE'@'%' and 'ORVANE'@'localhost' as two accounts, so each is
            // created and granted; IF NOT EXISTS lets a leftover account pass.
            for (const char* host : {"%", "localhost"})
                shape << QString("CREATE USER IF NOT EXISTS 'ORVANE'@'%1' IDENTIFIED BY %2").arg(host, password)
                      << QString("GRANT ALL ON ORVANE.* TO 'ORVANE'@'%1'").arg(host);
            // MODIFY ID without AUTO_INCREMENT also drops the generated key, so ID ends as a plain
            // NOT NULL int before the primary key goes.
            shape << "DROP TABLE tblcostcount"
                  << "DROP TABLE tblrawstores"
                  << "DROP TABLE tblimportstores"
                  << "ALTER TABLE tblextensions MODIFY ExtensionNo char(4)"
                  << "ALTER TABLE tblphonedata MODIFY ID int NOT NULL, DROP PRIMARY KEY";
        } else {
            // As admin owner, ORVANE is a superuser like the 1.8 wizard's logins; otherwise it is
            // a plain login that will own the altered tables.
            const QString attributes = GetParam().adminOwns ? "SUPERUSER CREATEDB CREATEROLE INHERIT LOGIN"
                                                            : "NOSUPERUSER LOGIN";
            // CREATE ROLE has no IF NOT EXISTS, hence the DO block. The column default is dropped
            // before its sequence, because PostgreSQL refuses to drop a sequence a default still
            // uses. Dropping orvane_analyze leaves the function missing, as in 1.8.
            shape << "DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ORVANE') THEN "
                     "CREATE ROLE \"ORVANE\"; END IF; END$$"
                  << "ALTER ROLE \"ORVANE\" " + attributes + " PASSWORD " + password
                  << "GRANT CREATE, USAGE ON SCHEMA public TO \"ORVANE\""
                  << "DROP TABLE tblcostcount"
                  << "DROP TABLE tblrawstores"
                  << "DROP TABLE tblimportstores"
                  << "DROP FUNCTION orvane_analyze(text)"
                  << "ALTER TABLE tblextensions ALTER COLUMN extensionno TYPE char(4)"
                  << "ALTER TABLE tblphonedata ALTER COLUMN id DROP DEFAULT"
                  << "DROP SEQUENCE tblphonedata_id_seq"
                  << "ALTER TABLE tblphonedata DROP CONSTRAINT tblphonedata_pkey";
            // Only the two tables the upgrade alters change owner; the rest stay the
            // administrator's.
            if (!GetParam().adminOwns)
                shape << "ALTER TABLE tblphonedata OWNER TO \"ORVANE\""
                      << "ALTER TABLE tblextensions OWNER TO \"ORVANE\"";
        }
        // '201' is shorter than char(4), so the upgrade must return it unpadded. The IDs 5 and 9
        // give a top key that a generated key must exceed. Another test adds a second ID 9 to stop
        // the key.
        shape << "INSERT INTO tblextensions (ExtensionNo, Name) VALUES ('201', 'Reception')"
              << "INSERT INTO tblextensions (ExtensionNo, Name) VALUES ('3001', 'Sales')"
              << "INSERT INTO tblphonedata (ID, Extension) VALUES (5, '201')"
              << "INSERT INTO tblphonedata (ID, Extension) VALUES (9, '3001')";
        // ASSERT_TRUE on the helper's result ends SetUp, and with it the test, on the first
        // refused statement.
        ASSERT_TRUE(asAdmin(shape));
        // Closed so each test opens the administrator's connection itself, after SetUp's work is
        // done.
        Database::closeConnection(Admin);
    }

    // Statements on the product database as the server's administrator.
    bool asAdmin(const QStringList& statements)
    {
        // On failure the connection may stay open; TearDown closes it in any case.
        if (!openAdmin())
            return false;
        Recordset rs(Admin);
        for (const QString& sql : statements) {
            // Stops at the first refused statement, reporting its SQL and the server's error;
            // later statements are not run.
            if (!rs.execute(sql)) {
                ADD_FAILURE() << sql.toStdString() << ": " << rs.lastError().toStdString();
                return false;
            }
        }
        return true;
    }

    void TearDown() override
    {
        Database::closeConnection(Admin);
        // With the server gone there is nothing to restore or drop.
        if (!TestDatabase::serverUp(type()))
            return;
        // As the servers' start made it: a case may have changed the
        // settings the daily login's password is read from.
        SetupDatabase::recreate(type());
        // Connects to the server's own system database, not the product database, to drop the
        // login, which belongs to the whole server.
        ASSERT_TRUE(openAdmin(mysql() ? "mysql" : "postgres"));
        Recordset rs(Admin);
        if (mysql()) {
            // Drops both host accounts SetUp made in one statement.
            EXPECT_TRUE(rs.execute("DROP USER IF EXISTS 'ORVANE'@'%', 'ORVANE'@'localhost'")) << rs.lastError().toStdString();
        } else {
            EXPECT_TRUE(rs.execute("DROP ROLE IF EXISTS \"ORVANE\"")) << rs.lastError().toStdString();
        }
        Database::closeConnection(Admin);
    }

    QString type() const { return GetParam().dbType; }
    SqlDialect::Server server() const { return SqlDialect::forType(type())->server(); }
    bool mysql() const { return type() == "1"; }

    // Read afresh on every call, so each call reflects the registry as it stands at that moment.
    SetupChoices adminChoices() const
    {
        SetupChoices choices = SetupDatabase::adminChoices(type());
        readInstalledChoices(choices);
        return choices;
    }

    // Returns a bool instead of asserting, because gtest's ASSERT macros only work in functions
    // returning void; the caller asserts. replaceExisting replaces any database an earlier case
    // left.
    bool create()
    {
        CreationOptions options;
        options.dataFile = DataFile;
        options.replaceExisting = true;
        const CreationResult result = CreateDatabase(adminChoices(), options);
        EXPECT_EQ(result.outcome, CreationOutcome::Created) << result.error.toStdString();
        return result.outcome == CreationOutcome::Created;
    }

    // An empty name means the product database of this server; TearDown passes the system database
    // instead.
    bool openAdmin(const QString& database = {})
    {
        const QString name = database.isEmpty() ? ConnectionString::productDatabase(server()) : database;
        QString why;
        const bool ok = Database::openConnection(adminConnectionString(adminChoices(), name), Admin, &why);
        EXPECT_TRUE(ok) << why.toStdString();
        return ok;
    }

    // Reads through the Admin connection, so openAdmin must come first; ORVUSER is passed as the
    // daily login.
    std::optional<UpgradeFacts> facts()
    {
        QString error;
        const std::optional<UpgradeFacts> f = readUpgradeFacts(Admin, server(), "ORVUSER", &error);
        EXPECT_TRUE(f) << error.toStdString();
        return f;
    }

    // Opens the daily login's connection as the programs open it.
    bool openDaily(const QString& name)
    {
        const QString daily = ConnectionString::forProduct(type(), "127.0.0.1", "ORVUSER",
                                                           TestDatabase::fixtureValue("DefaultSQLPass"));
        QString why;
        const bool ok = Database::openConnection(daily, name, &why);
        EXPECT_TRUE(ok) << why.toStdString();
        return ok;
    }

    // PostgreSQL: the daily login, holding a temporary table named as the
    // product's tblphonedata with rows, asks the function to analyse
    // tblphonedata. True when the function analysed the product's table and
    // not the temporary one (pg_stats holds rows for the one analysed).
    ::testing::AssertionResult analysesTheProductsTable()
    {
        if (!openDaily("upgrade_daily"))
            return ::testing::AssertionFailure() << "the daily login does not open";
        Recordset rs("upgrade_daily");
        // Counts the pg_stats rows of tblphonedata within the given schemas; -1 when the query
        // fails, which fails both checks below.
        const auto stats = [&rs](const char* schemas) {
            return rs.open(QStringLiteral("SELECT COUNT(*) AS n FROM pg_stats WHERE tablename = 'tblphonedata' AND %1")
                               .arg(QLatin1String(schemas)))
                ? rs.field("n").toInt()
                : -1;
        };
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        // In the session's default search path the temporary table comes first and hides the
        // product's, which is the case the function must resist. 200 rows give ANALYZE something
        // to record.
        if (!rs.execute("CREATE TEMP TABLE tblphonedata (a int)")
            || !rs.execute("INSERT INTO tblphonedata (a) SELECT generate_series(1, 200)")
            || !rs.open("SELECT orvane_analyze('tblphonedata') AS done")) {
            result = ::testing::AssertionFailure() << rs.lastError().toStdString();
        } else {
            // Resolves the session's own temporary schema to its name, which is what
            // pg_stats.schemaname holds.
            const int temporary = stats("schemaname = pg_my_temp_schema()::regnamespace::text");
            const int product = stats("schemaname = 'public'");
            // Passes only when the temporary table has no statistics rows and the product table
            // has at least one.
            if (temporary != 0 || product <= 0)
                result = ::testing::AssertionFailure()
                    << "statistics rows of the temporary table: " << temporary << ", of the product's: " << product;
        }
        // Closed on every path; ending the session also drops the temporary table.
        Database::closeConnection("upgrade_daily");
        return result;
    }

    // Per-test registry; tests rewrite DBType or DefaultSQLPass on it to make the upgrade fail.
    TempRegistry m_reg;
};

TEST_P(DatabaseUpgradeDb, BringsA18DatabaseToTheCurrentLayoutOnce)
{
    QString error;
    // The upgrade opens its own connection; the Admin connection was closed at the end of SetUp.
    ASSERT_TRUE(UpgradeDatabase(DataFile, &error)) << error.toStdString();

    ASSERT_TRUE(openAdmin());
    Recordset rs(Admin);
    ASSERT_TRUE(rs.open("SELECT ExtensionNo FROM tblextensions ORDER BY Name")) << rs.lastError().toStdString();
    // The row sorted first by Name is 'Reception'.
    EXPECT_EQ(rs.field("ExtensionNo"), "201") << "no padding";
    rs.moveNext();
    EXPECT_EQ(rs.field("ExtensionNo"), "3001");
    // Six characters, wider than the old char(4).
    EXPECT_TRUE(rs.execute("INSERT INTO tblextensions (ExtensionNo, Name) VALUES ('123456', 'Wide')"))
        << rs.lastError().toStdString();
    EXPECT_TRUE(rs.execute("INSERT INTO tblcostcount (DataID, Cost) VALUES ('9', '1.50')")) << rs.lastError().toStdString();
    EXPECT_TRUE(rs.execute("INSERT INTO tblrawstores (Token) VALUES ('upgrade')")) << rs.lastError().toStdString();
    // The same token a second time must be refused.
    EXPECT_FALSE(rs.execute("INSERT INTO tblrawstores (Token) VALUES ('upgrade')")) << "the token is the key";
    // 5000000000 lies beyond the 32-bit range, so EndByte must be a 64-bit column.
    EXPECT_TRUE(rs.execute("INSERT INTO tblimportstores (Token, FileName, FirstByte, EndByte) "
                           "VALUES ('upgrade', 'a.csv', 0, 5000000000)"))
        << rs.lastError().toStdString();
    // Only the token is given; it must still be refused as a duplicate.
    EXPECT_FALSE(rs.execute("INSERT INTO tblimportstores (Token) VALUES ('upgrade')")) << "the token is the key";
    // No ID is given, so the key must be generated.
    ASSERT_TRUE(rs.execute("INSERT INTO tblphonedata (Extension) VALUES ('201')")) << rs.lastError().toStdString();
    ASSERT_TRUE(rs.open("SELECT MAX(ID) AS top FROM tblphonedata"));
    // 9 is the highest ID SetUp seeded.
    EXPECT_GT(rs.field("top").toInt(), 9) << "a new call gets a key above the old ones";
    Database::closeConnection(Admin);

    // The daily login works on what the upgrade made.
    ASSERT_TRUE(openDaily("upgrade_daily"));
    {
        Recordset work("upgrade_daily");
        // The daily login needs rights on the generated key's sequence as well as on the table.
        EXPECT_TRUE(work.execute("INSERT INTO tblphonedata (Extension) VALUES ('3001')")) << work.lastError().toStdString();
        EXPECT_TRUE(work.execute("INSERT INTO tblcostcount (DataID, Cost) VALUES ('10', '0.20')"))
            << work.lastError().toStdString();
        EXPECT_TRUE(work.execute("DELETE FROM tblrawstores WHERE Token = 'upgrade'")) << work.lastError().toStdString();
        EXPECT_TRUE(work.execute("INSERT INTO tblimportstores (Token) VALUES ('daily')")) << work.lastError().toStdString();
        EXPECT_TRUE(work.execute("DELETE FROM tblimportstores WHERE Token IN ('upgrade', 'daily')"))
            << work.lastError().toStdString();
        // The administrator's 'upgrade' row and the daily login's 'daily' row.
        EXPECT_EQ(work.rowsAffected(), 2);
        const QList<TableAnalysisResult> analysed = analyseWrittenTables("upgrade_daily", {{"tblcostcount", 100}});
        ASSERT_EQ(analysed.size(), 1);
        EXPECT_EQ(analysed.first().outcome, TableAnalysisResult::Outcome::Analysed) << analysed.first().error.toStdString();
    }
    Database::closeConnection("upgrade_daily");

    // Only the PostgreSQL layout has the analysis function.
    if (!mysql()) {
        EXPECT_TRUE(analysesTheProductsTable());
    }

    // Again: nothing is left to change, and nothing fails.
    ASSERT_TRUE(UpgradeDatabase(DataFile, &error)) << error.toStdString();
    ASSERT_TRUE(openAdmin());
    const std::optional<UpgradeFacts> after = facts();
    ASSERT_TRUE(after);
    // Facts read after the second run give no statements, so a third run would change nothing.
    EXPECT_EQ(upgradeStatements(server(), *after, NewTables), QStringList());
    Database::closeConnection(Admin);
}

// PostgreSQL: the analysis function an earlier version made searched the
// caller's session's path, its temporary tables first; the upgrade replaces
// it with the script's, which the daily login may still run.
TEST_P(DatabaseUpgradeDb, AnEarlierAnalysisFunctionIsReplaced)
{
    if (mysql())
        GTEST_SKIP() << "PostgreSQL only";
    // Made by whoever made the tables, as the earlier script did.
    const QString owner = GetParam().adminOwns ? TestDatabase::adminUser(type()) : "ORVANE";
    // Owned by whoever owns the tables and executable by ORVUSER, so the upgrade's facts see a
    // function that exists rather than a missing one.
    ASSERT_TRUE(asAdmin({"CREATE FUNCTION orvane_analyze(tbl text) RETURNS void LANGUAGE plpgsql SECURITY DEFINER "
                         "SET search_path FROM CURRENT AS $$BEGIN IF tbl IN ('tblphonedata') THEN "
                         "EXECUTE format('ANALYZE %I', tbl); END IF; END$$",
                         "ALTER FUNCTION orvane_analyze(text) OWNER TO \"" + owner + "\"",
                         "REVOKE ALL ON FUNCTION orvane_analyze(text) FROM PUBLIC",
                         "GRANT EXECUTE ON FUNCTION orvane_analyze(text) TO \"ORVUSER\""}));
    const std::optional<UpgradeFacts> before = facts();
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->analyseFunctionMissing);
    EXPECT_TRUE(before->analyseFunctionOld);
    Database::closeConnection(Admin);
    // Proves the check tells the two functions apart before the upgrade runs.
    EXPECT_FALSE(analysesTheProductsTable()) << "the earlier function analyses the caller's temporary table";

    QString error;
    ASSERT_TRUE(UpgradeDatabase(DataFile, &error)) << error.toStdString();
    EXPECT_TRUE(analysesTheProductsTable());
    ASSERT_TRUE(openAdmin());
    const std::optional<UpgradeFacts> after = facts();
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->analyseFunctionMissing);
    // The replacement is no longer classed as the earlier version.
    EXPECT_FALSE(after->analyseFunctionOld);
    Database::closeConnection(Admin);
}

// A step the server refuses (two calls with one ID stop the key): on
// PostgreSQL nothing of the upgrade stays; on MariaDB the steps before it
// stay. Either way the upgrade says so, and once the cause is gone a rerun
// completes it.
TEST_P(DatabaseUpgradeDb, ARefusedStepChangesNothingOrLeavesARerunToFinish)
{
    // A second ID 9 makes adding the primary key fail.
    ASSERT_TRUE(asAdmin({"INSERT INTO tblphonedata (ID, Extension) VALUES (9, '201')"}));
    Database::closeConnection(Admin);
    QString error;
    EXPECT_FALSE(UpgradeDatabase(DataFile, &error));
    EXPECT_TRUE(error.startsWith("The database could not be upgraded: ")) << error.toStdString();
    ASSERT_TRUE(openAdmin());
    const std::optional<UpgradeFacts> refused = facts();
    ASSERT_TRUE(refused);
    // The key step was refused on both servers.
    EXPECT_FALSE(refused->idGenerated);
    EXPECT_FALSE(refused->idKeyed);
    // MySQL commits each ALTER or CREATE at once, so the tables made earlier stay; PostgreSQL runs
    // the steps in one transaction and rolls all of them back.
    if (mysql()) {
        EXPECT_TRUE(error.endsWith("The steps before it stay done; upgrade again once the cause is mended."))
            << error.toStdString();
        EXPECT_TRUE(refused->costCountExists);
    } else {
        EXPECT_TRUE(error.endsWith("Nothing was changed.")) << error.toStdString();
        EXPECT_FALSE(refused->costCountExists);
        // ExtensionNo stays character(4).
        EXPECT_EQ(refused->extensionType, "character");
        EXPECT_EQ(refused->extensionLength, 4);
        Recordset rs(Admin);
        // The sequence made in the same transaction was rolled back with it.
        ASSERT_TRUE(rs.open("SELECT COUNT(*) AS n FROM pg_class WHERE relname = 'tblphonedata_id_seq'"));
        EXPECT_EQ(rs.field("n"), "0") << "no sequence is left behind";
    }
    Database::closeConnection(Admin);

    // Removing the duplicate lets the rerun add the key.
    ASSERT_TRUE(asAdmin({"DELETE FROM tblphonedata WHERE Extension = '201' AND ID = 9"}));
    Database::closeConnection(Admin);
    ASSERT_TRUE(UpgradeDatabase(DataFile, &error)) << error.toStdString();
    ASSERT_TRUE(openAdmin());
    const std::optional<UpgradeFacts> done = facts();
    ASSERT_TRUE(done);
    EXPECT_EQ(upgradeStatements(server(), *done, NewTables), QStringList());
    Recordset rs(Admin);
    // No ID is given; the generated key works after the rerun.
    EXPECT_TRUE(rs.execute("INSERT INTO tblphonedata (Extension) VALUES ('201')")) << rs.lastError().toStdString();
}

// ORVANE with the daily rights on the rows but not those of the tables'
// owner: nothing is tried, and the message names the owner.
TEST_P(DatabaseUpgradeDb, ALoginThatMayNotActForTheOwnerChangesNothing)
{
    // Only then can ORVANE lose its superuser right and no longer be the tables' owner.
    if (mysql() || !GetParam().adminOwns)
        GTEST_SKIP() << "PostgreSQL tables owned by the administrator only";
    // ORVANE keeps the rights on rows, but neither owns the tables nor may act as their owner.
    ASSERT_TRUE(asAdmin({"ALTER ROLE \"ORVANE\" NOSUPERUSER",
                         "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO \"ORVANE\""}));
    Database::closeConnection(Admin);
    QString error;
    EXPECT_FALSE(UpgradeDatabase(DataFile, &error));
    EXPECT_TRUE(error.contains("its tables belong to the login " + TestDatabase::adminUser(type())))
        << error.toStdString();
    ASSERT_TRUE(openAdmin());
    const std::optional<UpgradeFacts> f = facts();
    ASSERT_TRUE(f);
    // The database is still in the 1.8 shape: nothing was tried.
    EXPECT_FALSE(f->costCountExists);
    EXPECT_EQ(f->extensionLength, 4);
}

// A DBType that names no server is refused before anything is opened,
// rather than taken for one of them.
TEST_P(DatabaseUpgradeDb, ATypeThatNamesNoServerChangesNothing)
{
    // A value neither server branch accepts; the error quotes it as given.
    m_reg.setProductValue("DBType", "4");
    QString error;
    EXPECT_FALSE(UpgradeDatabase(DataFile, &error));
    EXPECT_EQ(error, "The database cannot be upgraded: the setting DBType (\"4\") names no database server.");
    ASSERT_TRUE(openAdmin());
    const std::optional<UpgradeFacts> f = facts();
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->costCountExists);
}

TEST_P(DatabaseUpgradeDb, AWrongLoginChangesNothingAndSaysWhy)
{
    // Only the product login's password is wrong; the test's administrator connection still opens
    // below.
    m_reg.setProductValue("DefaultSQLPass", "Not-The-Password");
    QString error;
    EXPECT_FALSE(UpgradeDatabase(DataFile, &error));
    EXPECT_TRUE(error.startsWith("The database could not be opened with the login ORVANE")) << error.toStdString();
    // The rejected password is not echoed in the message.
    EXPECT_FALSE(error.contains("Not-The-Password"));
    ASSERT_TRUE(openAdmin());
    const std::optional<UpgradeFacts> f = facts();
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->costCountExists);
}

// MySQL with the flag set, plus PostgreSQL with each owner. Names join the server's name and an
// owner suffix, since gtest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, DatabaseUpgradeDb,
                         ::testing::Values(Layout18{"1", true}, Layout18{"3", true}, Layout18{"3", false}),
                         [](const auto& info) {
                             return TestDatabase::serverName(info.param.dbType).toStdString()
                                 + (info.param.adminOwns ? "_AdminOwned" : "_OwnedByORVANE");
                         });

} // namespace
