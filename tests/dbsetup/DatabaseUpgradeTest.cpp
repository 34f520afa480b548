/*
 * Checks, without any database, the pure functions the upgrade builds on. upgradeStatements turns
 * a server and the UpgradeFacts of a database into the exact SQL statements, in order.
 * tableStatements picks a table's statements out of the creation script. Each case starts from the
 * facts of an up-to-date database, changes one aspect and compares the whole list of statements,
 * so an extra or reordered statement fails as well.
 */
#include "dbsetup/DatabaseUpgrade.h"

#include <gtest/gtest.h>

using namespace DbSetup;

namespace {

using Server = SqlDialect::Server;

// A missing table brings back its CREATE TABLE and its CREATE INDEX.
const QStringList CostCount = {"CREATE TABLE tblcostcount (x);", "CREATE INDEX ix ON tblcostcount (x);"};
const QStringList RawStores = {"CREATE TABLE tblrawstores (x);"};
const QStringList ImportStores = {"CREATE TABLE tblimportstores (x);"};
// The function body lists tables in its IN clause; the expected output repeats it as the script
// gives it.
const QStringList AnalyseFunction = {"CREATE FUNCTION orvane_analyze(tbl text) AS $$IN ('tblcostcount')$$;",
                                     "REVOKE ALL ON FUNCTION orvane_analyze(text) FROM PUBLIC;"};
// The creation script, as far as the upgrade takes from it.
const QStringList Script =
    QStringList{"CREATE TABLE tblphonedata (x);"} + CostCount + RawStores + ImportStores + AnalyseFunction;

// Facts of an up-to-date MySQL database: varchar(6) extension, int(11) ID, generated and keyed.
// The owner, the daily login and the analysis-function flags keep their defaults.
UpgradeFacts current()
{
    UpgradeFacts f;
    f.costCountExists = true;
    f.rawStoresExists = true;
    f.importStoresExists = true;
    f.extensionType = "varchar";
    f.extensionLength = 6;
    f.idType = "int";
    f.idColumnType = "int(11)";
    f.idGenerated = true;
    f.idKeyed = true;
    return f;
}

TEST(DatabaseUpgrade, ACurrentDatabaseNeedsNothing)
{
    for (Server server : {Server::MySql, Server::SqlServer, Server::PostgreSql}) {
        UpgradeFacts f = current();
        // PostgreSQL reports types by their long names, so those are set for its facts to read as
        // current; the daily login is set so no grant is wanted.
        if (server == Server::PostgreSql) {
            f.extensionType = "character varying";
            f.idType = "integer";
            f.dailyLogin = "ORVUSER";
        }
        EXPECT_EQ(upgradeStatements(server, f, Script), QStringList()) << int(server);
        // Wider or unbounded extension columns are never narrowed.
        f.extensionLength = 20;
        EXPECT_EQ(upgradeStatements(server, f, Script), QStringList());
        f.extensionLength = 0;
        EXPECT_EQ(upgradeStatements(server, f, Script), QStringList());
    }
}

TEST(DatabaseUpgrade, OnlyWhatIsMissingIsChanged)
{
    // Each case names its reason, server, the change to the facts and the exact statements
    // expected. In the MySQL cases, extension widths below 6 become 6 and wider ones are kept; an
    // int ID keeps its int(11) type, while a text ID becomes plain int. SQL Server drops the ID
    // column and adds a new IDENTITY key.
    const struct {
        const char* why;
        Server server;
        std::function<void(UpgradeFacts&)> change;
        QStringList statements;
    } cases[] = {
        {"no tblcostcount", Server::MySql, [](UpgradeFacts& f) { f.costCountExists = false; }, CostCount},
        {"no tblrawstores", Server::MySql, [](UpgradeFacts& f) { f.rawStoresExists = false; }, RawStores},
        {"no tblimportstores", Server::MySql, [](UpgradeFacts& f) { f.importStoresExists = false; }, ImportStores},
        // The analysis function is made anew with the new table in its list.
        {"PostgreSQL no tblimportstores", Server::PostgreSql,
         [](UpgradeFacts& f) {
             // The types are given PostgreSQL's long names so only the missing table differs; the
             // daily login makes the new table's grant follow.
             f.idType = "integer";
             f.extensionType = "character varying";
             f.importStoresExists = false;
             f.dailyLogin = "ORVUSER";
         },
         ImportStores + AnalyseFunction
             + QStringList{"GRANT SELECT, INSERT, UPDATE, DELETE ON tblimportstores TO \"ORVUSER\";"}},
        {"char(4)", Server::MySql, [](UpgradeFacts& f) { f.extensionType = "char"; f.extensionLength = 4; }, {"ALTER TABLE `tblextensions` MODIFY `ExtensionNo` varchar(6);"}},
        {"char(10) keeps its width", Server::MySql, [](UpgradeFacts& f) { f.extensionType = "char"; f.extensionLength = 10; }, {"ALTER TABLE `tblextensions` MODIFY `ExtensionNo` varchar(10);"}},
        {"varchar(4)", Server::MySql, [](UpgradeFacts& f) { f.extensionLength = 4; }, {"ALTER TABLE `tblextensions` MODIFY `ExtensionNo` varchar(6);"}},
        {"plain int key", Server::MySql, [](UpgradeFacts& f) { f.idGenerated = false; }, {"ALTER TABLE tblphonedata MODIFY ID int(11) NOT NULL AUTO_INCREMENT;"}},
        {"plain int", Server::MySql, [](UpgradeFacts& f) { f.idGenerated = false; f.idKeyed = false; }, {"ALTER TABLE tblphonedata MODIFY ID int(11) NOT NULL AUTO_INCREMENT, ADD PRIMARY KEY (ID);"}},
        {"text ID", Server::MySql, [](UpgradeFacts& f) { f.idType = "varchar"; f.idColumnType = "varchar(10)"; f.idGenerated = false; }, {"ALTER TABLE tblphonedata MODIFY ID int NOT NULL AUTO_INCREMENT;"}},
        {"PostgreSQL char(4)", Server::PostgreSql, [](UpgradeFacts& f) { f.extensionType = "character"; f.extensionLength = 4; f.idType = "integer"; }, {"ALTER TABLE tblextensions ALTER COLUMN ExtensionNo TYPE varchar(6);"}},
        {"PostgreSQL plain int", Server::PostgreSql, [](UpgradeFacts& f) { f.idType = "integer"; f.idGenerated = false; f.idKeyed = false; }, {"CREATE SEQUENCE IF NOT EXISTS tblphonedata_id_seq OWNED BY tblphonedata.id;", "SELECT setval('tblphonedata_id_seq', COALESCE(MAX(id), 0) + 1, false) FROM tblphonedata;", "ALTER TABLE tblphonedata ALTER COLUMN id SET DEFAULT nextval('tblphonedata_id_seq');", "ALTER TABLE tblphonedata ADD PRIMARY KEY (id);"}},
        {"PostgreSQL text ID, generated", Server::PostgreSql, [](UpgradeFacts& f) { f.idType = "character varying"; }, {"ALTER TABLE tblphonedata ALTER COLUMN id TYPE integer USING id::integer;"}},
        {"PostgreSQL daily login's rights on what is new", Server::PostgreSql,
         [](UpgradeFacts& f) {
             // The quote in the login is doubled in every grant. Grants follow all other
             // statements, including those on both sequences. idKeyed stays true, so no primary
             // key is added.
             f.idType = "integer";
             f.idGenerated = false;
             f.costCountExists = false;
             f.rawStoresExists = false;
             f.dailyLogin = "ORV\"USER";
         },
         CostCount + RawStores + QStringList{"CREATE SEQUENCE IF NOT EXISTS tblphonedata_id_seq OWNED BY tblphonedata.id;", "SELECT setval('tblphonedata_id_seq', COALESCE(MAX(id), 0) + 1, false) FROM tblphonedata;", "ALTER TABLE tblphonedata ALTER COLUMN id SET DEFAULT nextval('tblphonedata_id_seq');", "GRANT SELECT, INSERT, UPDATE, DELETE ON tblcostcount TO \"ORV\"\"USER\";", "GRANT USAGE, SELECT, UPDATE ON SEQUENCE tblcostcount_id_seq TO \"ORV\"\"USER\";", "GRANT USAGE, SELECT, UPDATE ON SEQUENCE tblphonedata_id_seq TO \"ORV\"\"USER\";", "GRANT SELECT, INSERT, UPDATE, DELETE ON tblrawstores TO \"ORV\"\"USER\";"}},
        {"PostgreSQL tables of another owner", Server::PostgreSql, [](UpgradeFacts& f) {
             // Without a daily login no grants appear; SET LOCAL ROLE comes first, so every
             // statement runs as the tables' owner.
             f.idType = "integer";
             f.idGenerated = false;
             f.tableOwner = "postgres";
         },
         {"SET LOCAL ROLE \"postgres\";", "CREATE SEQUENCE IF NOT EXISTS tblphonedata_id_seq OWNED BY tblphonedata.id;", "SELECT setval('tblphonedata_id_seq', COALESCE(MAX(id), 0) + 1, false) FROM tblphonedata;", "ALTER TABLE tblphonedata ALTER COLUMN id SET DEFAULT nextval('tblphonedata_id_seq');"}},
        {"PostgreSQL without the analysis function", Server::PostgreSql, [](UpgradeFacts& f) {
             // The missing function is made anew and given EXECUTE for the daily login.
             f.idType = "integer";
             f.extensionType = "character varying";
             f.tableOwner = "postgres";
             f.dailyLogin = "ORVUSER";
             f.analyseFunctionMissing = true;
         },
         QStringList{"SET LOCAL ROLE \"postgres\";"} + AnalyseFunction + QStringList{"GRANT EXECUTE ON FUNCTION orvane_analyze(text) TO \"ORVUSER\";"}},
        {"PostgreSQL with an earlier version's analysis function: replaced, its rights kept", Server::PostgreSql, [](UpgradeFacts& f) {
             // Unlike the missing case, no GRANT EXECUTE follows the function.
             f.idType = "integer";
             f.extensionType = "character varying";
             f.tableOwner = "postgres";
             f.dailyLogin = "ORVUSER";
             f.analyseFunctionOld = true;
         },
         QStringList{"SET LOCAL ROLE \"postgres\";"} + AnalyseFunction},
        {"PostgreSQL tables of another owner, nothing to change", Server::PostgreSql, [](UpgradeFacts& f) {
             // Nothing to change gives no statements at all, not even the SET LOCAL ROLE.
             f.idType = "integer";
             f.extensionType = "character varying";
             f.tableOwner = "postgres";
         },
         {}},
        {"SQL Server", Server::SqlServer, [](UpgradeFacts& f) { f.extensionType = "char"; f.extensionLength = 4; f.idGenerated = false; }, {"ALTER TABLE [tblextensions] ALTER COLUMN [ExtensionNo] varchar(6);", "ALTER TABLE tblphonedata DROP COLUMN ID;", "ALTER TABLE tblphonedata ADD ID int IDENTITY(1,1) NOT NULL PRIMARY KEY;"}},
    };
    // Each case starts from current(), so only its own change differs.
    for (const auto& c : cases) {
        UpgradeFacts f = current();
        c.change(f);
        EXPECT_EQ(upgradeStatements(c.server, f, Script), c.statements) << c.why;
    }
}

TEST(DatabaseUpgrade, TheNewTablesComeFromTheCreationScript)
{
    // Decoys: an INSERT whose value names tblcostcount and a function whose body names both
    // tables.
    const QStringList script = {"CREATE TABLE tblphonedata (ID SERIAL);", "CREATE TABLE tblcostcount (ID SERIAL);",
                                "CREATE TABLE tblrawstores (Token varchar(36) NOT NULL, PRIMARY KEY (Token));",
                                "INSERT INTO tblintcodes (Code) VALUES ('tblcostcount');",
                                "CREATE FUNCTION f(t text) AS $$IN ('tblcostcount', 'tblrawstores')$$;",
                                "CREATE INDEX ix_tblcostcount_dataid ON tblcostcount (DataID);"};
    // The table and its index are taken in script order; the INSERT and the function are not, nor
    // the other tables' statements.
    EXPECT_EQ(tableStatements(script, "tblcostcount"),
              QStringList({"CREATE TABLE tblcostcount (ID SERIAL);",
                           "CREATE INDEX ix_tblcostcount_dataid ON tblcostcount (DataID);"}));
    EXPECT_EQ(tableStatements(script, "tblrawstores"),
              QStringList({"CREATE TABLE tblrawstores (Token varchar(36) NOT NULL, PRIMARY KEY (Token));"}));
}

} // namespace
