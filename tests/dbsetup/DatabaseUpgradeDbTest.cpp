#include "dbsetup/DatabaseUpgrade.h"

#include "dbsetup/CommandLine.h"
#include "dbsetup/DatabaseCreation.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/SetupDatabase.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

const QString Admin = QStringLiteral("upgrade_admin");
const QString DataFile = QStringLiteral(ORVANE_BINARY_DIR "/dbsetup/Data.dat");

// A fresh database brought back to the 1.8 layout (no tblcostcount,
// ExtensionNo char(4), tblphonedata.ID a plain int without key), with the
// login ORVANE that owns it; each case leaves a fresh database behind.
class DatabaseUpgradeDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        TestDatabase::useFixtureRegistry(m_reg, GetParam());
        ASSERT_TRUE(create());
        ASSERT_TRUE(openAdmin());
        const QString password = SqlDialect(server()).literal(TestDatabase::fixtureValue("DefaultSQLPass"));
        QStringList shape;
        if (mysql()) {
            for (const char* host : {"%", "localhost"})
                shape << QString("CREATE USER IF NOT EXISTS 'ORVANE'@'%1' IDENTIFIED BY %2").arg(host, password)
                      << QString("GRANT ALL ON ORVANE.* TO 'ORVANE'@'%1'").arg(host);
            shape << "DROP TABLE tblcostcount"
                  << "ALTER TABLE tblextensions MODIFY ExtensionNo char(4)"
                  << "ALTER TABLE tblphonedata MODIFY ID int NOT NULL, DROP PRIMARY KEY";
        } else {
            shape << "DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'ORVANE') THEN "
                     "CREATE ROLE \"ORVANE\" LOGIN; END IF; END$$"
                  << "ALTER ROLE \"ORVANE\" LOGIN PASSWORD " + password
                  << "GRANT CREATE, USAGE ON SCHEMA public TO \"ORVANE\""
                  << "DROP TABLE tblcostcount"
                  << "ALTER TABLE tblextensions ALTER COLUMN extensionno TYPE char(4)"
                  << "ALTER TABLE tblphonedata ALTER COLUMN id DROP DEFAULT"
                  << "DROP SEQUENCE tblphonedata_id_seq"
                  << "ALTER TABLE tblphonedata DROP CONSTRAINT tblphonedata_pkey"
                  << "ALTER TABLE tblphonedata OWNER TO \"ORVANE\""
                  << "ALTER TABLE tblextensions OWNER TO \"ORVANE\"";
        }
        shape << "INSERT INTO tblextensions (ExtensionNo, Name) VALUES ('201', 'Reception')"
              << "INSERT INTO tblextensions (ExtensionNo, Name) VALUES ('3001', 'Sales')"
              << "INSERT INTO tblphonedata (ID, Extension) VALUES (5, '201')"
              << "INSERT INTO tblphonedata (ID, Extension) VALUES (9, '3001')";
        Recordset rs(Admin);
        for (const QString& sql : shape)
            ASSERT_TRUE(rs.execute(sql)) << sql.toStdString() << ": " << rs.lastError().toStdString();
        Database::closeConnection(Admin);
    }

    void TearDown() override
    {
        Database::closeConnection(Admin);
        if (!TestDatabase::serverUp(GetParam()))
            return;
        EXPECT_TRUE(create());
        ASSERT_TRUE(openAdmin(mysql() ? "mysql" : "postgres"));
        Recordset rs(Admin);
        if (mysql()) {
            EXPECT_TRUE(rs.execute("DROP USER IF EXISTS 'ORVANE'@'%', 'ORVANE'@'localhost'")) << rs.lastError().toStdString();
        } else {
            EXPECT_TRUE(rs.execute("DROP ROLE IF EXISTS \"ORVANE\"")) << rs.lastError().toStdString();
        }
        Database::closeConnection(Admin);
    }

    SqlDialect::Server server() const { return SqlDialect::forType(GetParam())->server(); }
    bool mysql() const { return GetParam() == "1"; }

    SetupChoices adminChoices() const
    {
        SetupChoices choices = SetupDatabase::adminChoices(GetParam());
        readInstalledChoices(choices);
        return choices;
    }

    bool create()
    {
        CreationOptions options;
        options.dataFile = DataFile;
        options.replaceExisting = true;
        const CreationResult result = CreateDatabase(adminChoices(), options);
        EXPECT_EQ(result.outcome, CreationOutcome::Created) << result.error.toStdString();
        return result.outcome == CreationOutcome::Created;
    }

    bool openAdmin(const QString& database = {})
    {
        const QString name = database.isEmpty() ? ConnectionString::productDatabase(server()) : database;
        QString why;
        const bool ok = Database::openConnection(adminConnectionString(adminChoices(), name), Admin, &why);
        EXPECT_TRUE(ok) << why.toStdString();
        return ok;
    }

    std::optional<UpgradeFacts> facts()
    {
        QString error;
        const std::optional<UpgradeFacts> f = readUpgradeFacts(Admin, server(), "ORVUSER", &error);
        EXPECT_TRUE(f) << error.toStdString();
        return f;
    }

    TempRegistry m_reg;
};

TEST_P(DatabaseUpgradeDb, BringsA18DatabaseToTheCurrentLayoutOnce)
{
    QString error;
    ASSERT_TRUE(UpgradeDatabase(DataFile, &error)) << error.toStdString();

    ASSERT_TRUE(openAdmin());
    Recordset rs(Admin);
    ASSERT_TRUE(rs.open("SELECT ExtensionNo FROM tblextensions ORDER BY Name")) << rs.lastError().toStdString();
    EXPECT_EQ(rs.field("ExtensionNo"), "201") << "no padding";
    rs.moveNext();
    EXPECT_EQ(rs.field("ExtensionNo"), "3001");
    EXPECT_TRUE(rs.execute("INSERT INTO tblextensions (ExtensionNo, Name) VALUES ('123456', 'Wide')"))
        << rs.lastError().toStdString();
    EXPECT_TRUE(rs.execute("INSERT INTO tblcostcount (DataID, Cost) VALUES ('9', '1.50')")) << rs.lastError().toStdString();
    ASSERT_TRUE(rs.execute("INSERT INTO tblphonedata (Extension) VALUES ('201')")) << rs.lastError().toStdString();
    ASSERT_TRUE(rs.open("SELECT MAX(ID) AS top FROM tblphonedata"));
    EXPECT_GT(rs.field("top").toInt(), 9) << "a new call gets a key above the old ones";
    Database::closeConnection(Admin);

    // The daily login works on what the upgrade made.
    const QString daily = ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER",
                                                       TestDatabase::fixtureValue("DefaultSQLPass"));
    ASSERT_TRUE(Database::openConnection(daily, "upgrade_daily"));
    {
        Recordset work("upgrade_daily");
        EXPECT_TRUE(work.execute("INSERT INTO tblphonedata (Extension) VALUES ('3001')")) << work.lastError().toStdString();
        EXPECT_TRUE(work.execute("INSERT INTO tblcostcount (DataID, Cost) VALUES ('10', '0.20')"))
            << work.lastError().toStdString();
    }
    Database::closeConnection("upgrade_daily");

    // Again: nothing is left to change, and nothing fails.
    ASSERT_TRUE(UpgradeDatabase(DataFile, &error)) << error.toStdString();
    ASSERT_TRUE(openAdmin());
    const std::optional<UpgradeFacts> after = facts();
    ASSERT_TRUE(after);
    EXPECT_EQ(upgradeStatements(server(), *after, {"CREATE TABLE tblcostcount"}), QStringList());
    Database::closeConnection(Admin);
}

TEST_P(DatabaseUpgradeDb, AWrongLoginChangesNothingAndSaysWhy)
{
    m_reg.setProductValue("DefaultSQLPass", "Not-The-Password");
    QString error;
    EXPECT_FALSE(UpgradeDatabase(DataFile, &error));
    EXPECT_TRUE(error.startsWith("The database could not be opened with the login ORVANE")) << error.toStdString();
    EXPECT_FALSE(error.contains("Not-The-Password"));
    ASSERT_TRUE(openAdmin());
    const std::optional<UpgradeFacts> f = facts();
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->costCountExists);
}

INSTANTIATE_TEST_SUITE_P(Servers, DatabaseUpgradeDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
