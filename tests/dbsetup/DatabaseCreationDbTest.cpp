/*
 * Runs CreateDatabase against real test servers, one parameter per server type, and then inspects
 * the result over an admin connection named dbsetup_check. SetUp copies the built Data.dat into a
 * temporary install folder, points TMPDIR at an empty folder, and creates the database with
 * replaceExisting set. It then checks that nothing extracted stays behind and opens the check
 * connection. TearDown closes that connection before creating the database afresh, so every case
 * and later suites start from a new database. The cases cover reference rows, the first site and
 * account, column types, defaults, the default login's rights, re-running over an existing
 * database, and failures.
 */
#include "dbsetup/DatabaseCreation.h"

#include "dbsetup/DatabaseScript.h"

#include "platform/MessageBox.h"
#include "shared/CipherKey.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/PasswordHash.h"
#include "shared/Recordset.h"
#include "support/ScopedEnv.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"
#include "zip/modVBZip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSet>
#include <gtest/gtest.h>

using namespace DbSetup;

namespace {

// Connection name shared by connect(), count() and the Recordsets in each case. TearDown closes it
// before recreating the database.
const QString Check = QStringLiteral("dbsetup_check");

using TestDatabase::Tables;

// Data rows in a reference TSV: the newline count minus the header line. This relies on every
// line, including the last, ending in '\n'; a file with a header and 3 rows gives 4 - 1 = 3.
int referenceRowCount(const QString& file)
{
    QFile tsv(QStringLiteral(ORVANE_SOURCE_DIR "/dbsetup/reference/") + file);
    EXPECT_TRUE(tsv.open(QIODevice::ReadOnly));
    return int(tsv.readAll().count('\n')) - 1;
}

// Each case creates the ORVANE database afresh on both real servers and
// leaves a fresh one behind for the other database tests.
class DatabaseCreationDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        // Fixture registry values such as DefaultSQLPass and DefaultAdminPass are what
        // CreateDatabase reads and what the cases compare against.
        TestDatabase::useFixtureRegistry(m_reg, GetParam());
        MessageBox::setMode(MessageBox::Mode::Scripted);
        // Scripted mode with an empty script means any prompt shown during creation is recorded.
        // Only the re-run case scripts an answer.
        MessageBox::clearScript();
        // The choices mirror an IP-linked installation with the default ORVUSER account, so the
        // site row written later holds these switch values.
        m_choices.DBType = SqlDialect::forType(GetParam())->server();
        m_choices.DBIP = "127.0.0.1";
        m_choices.AdminUser = TestDatabase::adminUser(GetParam());
        m_choices.AdminPass = TestDatabase::adminPassword(GetParam());
        m_choices.CommMethod = 1;
        m_choices.SwitchIP = "10.1.1.9";
        m_choices.SwitchPort = "1752";
        m_choices.SystemCode = "1";
        m_choices.SwitchMapping = "Mitel 3300";
        m_choices.SQLUser = "ORVUSER";
        m_choices.SQLPass = TestDatabase::fixtureValue("DefaultSQLPass");
        // An installation with Data.dat and no loose script; the script is
        // taken out into the temporary folder, which must be empty after.
        ASSERT_TRUE(QFile::copy(ORVANE_BINARY_DIR "/dbsetup/Data.dat", m_install.filePath("Data.dat")));
        m_options.dataFile = m_install.filePath("Data.dat");
        // TMPDIR is redirected only after Data.dat is copied, so the extraction folder holds
        // nothing but what CreateDatabase leaves. The optional lets the ScopedEnv be built here,
        // once m_temp's path is known. Being declared after m_temp, it is destroyed first,
        // restoring TMPDIR before the folder goes.
        m_tmpdir.emplace("TMPDIR", m_temp.path().toUtf8());
        // Replacing means a database left by an earlier run is dropped without any prompt.
        m_options.replaceExisting = true;
        const CreationResult created = CreateDatabase(m_choices, m_options);
        ASSERT_EQ(created.outcome, CreationOutcome::Created) << created.error.toStdString();
        // Extraction must leave the temporary folder empty even after a success.
        ASSERT_EQ(leftBehind(), QStringList());
        ASSERT_TRUE(connect()) << "cannot open the created database";
    }

    void TearDown() override
    {
        // Closed first because, as noted below, PostgreSQL drops no database that is in use.
        Database::closeConnection(Check);
        // With the server gone there is nothing to recreate, and the call would only fail.
        if (!TestDatabase::serverUp(GetParam()))
            return;
        m_options.replaceExisting = true;
        // Recreating here undoes whatever the case changed, so the next case and other database
        // tests find the fresh reference rows, site and account.
        const CreationResult fresh = CreateDatabase(m_choices, m_options);
        EXPECT_EQ(fresh.outcome, CreationOutcome::Created) << fresh.error.toStdString();
    }

    bool connect()
    {
        // The type "3" server keeps the database under the lowercase name; other servers use
        // ORVANE.
        const QString product = GetParam() == "3" ? "orvane" : "ORVANE";
        return Database::openConnection(adminConnectionString(m_choices, product), Check);
    }

    QStringList leftBehind() const
    {
        return QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Only fixed table names from the tests are put into the query text.
    int count(const QString& table)
    {
        Recordset rs(Check);
        EXPECT_TRUE(rs.open("SELECT COUNT(*) AS n FROM " + table)) << rs.lastError().toStdString();
        return rs.field("n").toInt();
    }

    TempRegistry m_reg;
    QTemporaryDir m_install;
    QTemporaryDir m_temp;
    std::optional<ScopedEnv> m_tmpdir;
    SetupChoices m_choices;
    CreationOptions m_options;
};

// Each reference table must hold exactly as many rows as its TSV file.
TEST_P(DatabaseCreationDb, CreatesReferenceRowsFirstSiteAndFirstAccount)
{
    EXPECT_EQ(count("tblareaproviders"), referenceRowCount("areaproviders.tsv"));
    EXPECT_EQ(count("tblcommproviders"), referenceRowCount("commproviders.tsv"));
    EXPECT_EQ(count("tblintcodes"), referenceRowCount("intcodes.tsv"));

    Recordset site(Check);
    ASSERT_TRUE(site.open("SELECT * FROM tblsite"));
    ASSERT_EQ(site.recordCount(), 1);
    // The first site takes the choices made in SetUp for its switch fields. Every other column
    // holds the fixed values listed here.
    const QList<std::pair<QString, QString>> expected = {
        {"ID", "1"}, {"Name", "2"}, {"Email", "3"}, {"Addy1", "4"}, {"Addy2", "5"}, {"Addy3", "6"}, {"Addy4", "7"}, {"Postcode", "8"}, {"Area", "01234"}, {"VM", "123"}, {"SwitchIP", "10.1.1.9"}, {"SwitchPort", "1752"}, {"SwitchMapping", "Mitel 3300"}, {"SystemCode", "1"}, {"3PTDatabase", "0"}, {"3PTUser", "root"}, {"3PTPass", "brindlow"}, {"3PTName", "default"}};
    for (const auto& [column, value] : expected)
        EXPECT_EQ(site.field(column), value) << column.toStdString();

    Recordset users(Check);
    ASSERT_TRUE(users.open("SELECT * FROM tblusers"));
    ASSERT_EQ(users.recordCount(), 1);
    // Username, AccessType and Email are stored enciphered and read back through
    // decipherFromStorage. AccessType is 42 '1' characters.
    EXPECT_EQ(decipherFromStorage(users.field("Username")), QString("Administrator"));
    EXPECT_EQ(decipherFromStorage(users.field("AccessType")), QString(42, '1'));
    EXPECT_EQ(decipherFromStorage(users.field("Email")), QString(""));
    EXPECT_EQ(users.field("GroupID"), "0");
    const QString stored = users.field("Password");
    // The password is stored as a PBKDF2-SHA256 hash. It verifies against the fixture's
    // DefaultAdminPass with the application key and rejects any other password.
    EXPECT_TRUE(stored.startsWith("$pbkdf2-sha256$"));
    EXPECT_TRUE(verifyPassword(stored, TestDatabase::fixtureValue("DefaultAdminPass"), applicationKey()).ok);
    EXPECT_FALSE(verifyPassword(stored, "wrong", applicationKey()).ok);
}

// For every table, empties it, inserts one row covering each column that the server does not fill
// itself, and reads it back as text. Numeric columns, and tblsite's ID, get 7. Columns listed in
// narrow get short values that fit their width. Every other column gets text holding an
// apostrophe, double quotes and a backslash, so quoting and escaping must survive the round trip.
TEST_P(DatabaseCreationDb, EveryTableTakesAndGivesBackARow)
{
    const QSet<QString> generated = {"tblphonedata.id", "tblrawdata.id", "tblgroupnames.id",
                                     "tblcostcount.id", "tblusers.userid", "tblusergroups.groupid",
                                     "tblrawdata.captured"};
    const QSet<QString> numbers = {"internal", "error", "supervision", "speedcall", "forward",
                                   "groupid", "systemid", "firstbyte", "endbyte"};
    const QHash<QString, QString> narrow = {{"extensionno", "2001"}, {"package", "L"}, {"siteid", "007"}};
    for (const QString& table : Tables) {
        SCOPED_TRACE(table.toStdString());
        Recordset rs(Check);
        ASSERT_TRUE(rs.open("SELECT * FROM " + table)) << rs.lastError().toStdString();
        const QStringList columns = rs.fieldNames();
        ASSERT_FALSE(columns.isEmpty());
        ASSERT_TRUE(rs.execute("DELETE FROM " + table)) << rs.lastError().toStdString();

        QHash<QString, QVariant> row;
        for (const QString& column : columns) {
            const QString key = column.toLower();
            // Keys and the capture time are filled by the server, so writing them would clash with
            // their defaults.
            if (generated.contains(table + "." + key))
                continue;
            if (numbers.contains(key) || (table == "tblsite" && key == "id"))
                row.insert(column, 7);
            else
                row.insert(column, narrow.value(key, R"(O'Neill "7" \x)"));
        }
        rs.addNew(table);
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            rs.setField(it.key(), it.value());
        ASSERT_TRUE(rs.update()) << rs.lastError().toStdString();

        // Reopening reads the row from the server rather than from the recordset that wrote it.
        ASSERT_TRUE(rs.open("SELECT * FROM " + table));
        ASSERT_EQ(rs.recordCount(), 1);
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            EXPECT_EQ(rs.field(it.key()), it.value().toString()) << it.key().toStdString();
    }
}

TEST_P(DatabaseCreationDb, RawRowsGetAKeySiteOneAndTheirCaptureTime)
{
    Recordset rs(Check);
    // The first row omits SiteID, so it must come out as the '001' default. Its CR LF must be
    // kept, and Captured must be filled by its default.
    ASSERT_TRUE(rs.execute("INSERT INTO tblrawdata (Data) VALUES (?)", {QString("line\r\n")}));
    ASSERT_TRUE(rs.execute("INSERT INTO tblrawdata (Data, SiteID) VALUES (?, ?)", {QString("next"), QString("002")}));
    ASSERT_TRUE(rs.open("SELECT * FROM tblrawdata ORDER BY ID"));
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.field("SiteID"), "001");
    EXPECT_EQ(rs.field("Data"), "line\r\n");
    EXPECT_FALSE(rs.field("Captured").isEmpty());
    const int first = rs.field("ID").toInt();
    rs.moveNext();
    EXPECT_EQ(rs.field("SiteID"), "002");
    // The generated ID grows with each row inserted.
    EXPECT_GT(rs.field("ID").toInt(), first);
}

// The default ORVUSER account must read, insert, update and delete rows, but be refused CREATE
// DATABASE, CREATE TABLE and DROP TABLE. It is refused outright with a wrong password.
TEST_P(DatabaseCreationDb, DefaultLoginWorksOnRowsAndCanDoNothingMore)
{
    const QString login = ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER",
                                                       TestDatabase::fixtureValue("DefaultSQLPass"));
    QString why;
    ASSERT_TRUE(Database::openConnection(login, "dbsetup_orvuser", &why)) << why.toStdString();
    {
        Recordset rs("dbsetup_orvuser");
        EXPECT_TRUE(rs.open("SELECT * FROM tblintcodes WHERE Code = ?", {QString("44")}));
        EXPECT_EQ(rs.field("Country"), "GBR");
        EXPECT_TRUE(rs.execute("INSERT INTO tblrawdata (Data) VALUES (?)", {QString("x")}));
        EXPECT_TRUE(rs.execute("UPDATE tblrawdata SET Data = ?", {QString("y")}));
        EXPECT_TRUE(rs.execute("DELETE FROM tblrawdata"));
        for (const char* refused : {"CREATE DATABASE orvane_other", "CREATE TABLE tblzz (a int)",
                                    "DROP TABLE tblbaddata"})
            EXPECT_FALSE(rs.execute(refused)) << refused;
    }
    // The connection is closed again after the failed open, so the name is free for later cases.
    Database::closeConnection("dbsetup_orvuser");
    EXPECT_FALSE(Database::openConnection(
        ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER", "not-the-password"),
        "dbsetup_orvuser"));
    Database::closeConnection("dbsetup_orvuser");
}

// A marker row in tbladdressbook shows whether a second CreateDatabase without replaceExisting
// kept the old database. Only an actual replacement, checked at the end, removes it along with it.
TEST_P(DatabaseCreationDb, RunningAgainKeepsOrReplacesTheDatabase)
{
    Recordset rs(Check);
    ASSERT_TRUE(rs.execute("INSERT INTO tbladdressbook (Number, Name) VALUES (?, ?)",
                           {QString("0113"), QString("Marker")}));
    // Closed so that dropping the database is not blocked by this test's own connection.
    Database::closeConnection(Check);
    m_options.replaceExisting = false;

    // Type "1" shows the Database Detected prompt with its exact title, text, exclamation icon and
    // Yes/No buttons. Answering No returns KeptExisting with the marker intact; answering Yes
    // replaces the database.
    if (GetParam() == "1") {
        // A local MySQL server asks; No keeps everything as it was.
        MessageBox::scriptAnswer(MessageBox::Result::No);
        EXPECT_EQ(CreateDatabase(m_choices, m_options).outcome, CreationOutcome::KeptExisting);
        const QList<MessageBox::Shown> shown = MessageBox::shown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.at(0).title, DatabaseDetectedTitle);
        EXPECT_EQ(shown.at(0).text, DatabaseDetectedText);
        EXPECT_EQ(shown.at(0).icon, MessageBox::Icon::Exclamation);
        EXPECT_EQ(shown.at(0).buttons, MessageBox::Buttons::YesNo);
        ASSERT_TRUE(connect());
        EXPECT_EQ(count("tbladdressbook"), 1);
        Database::closeConnection(Check);

        MessageBox::scriptAnswer(MessageBox::Result::Yes);
        const CreationResult again = CreateDatabase(m_choices, m_options);
        EXPECT_EQ(again.outcome, CreationOutcome::Created) << again.error.toStdString();
    } else {
        // PostgreSQL cannot create the database twice: a clear failure, nothing changed.
        const CreationResult refused = CreateDatabase(m_choices, m_options);
        EXPECT_EQ(refused.outcome, CreationOutcome::Failed);
        EXPECT_TRUE(refused.error.contains("exists")) << refused.error.toStdString();
        EXPECT_TRUE(MessageBox::shown().isEmpty());
        ASSERT_TRUE(connect());
        EXPECT_EQ(count("tbladdressbook"), 1);
        Database::closeConnection(Check);

        m_options.replaceExisting = true;
        const CreationResult again = CreateDatabase(m_choices, m_options);
        EXPECT_EQ(again.outcome, CreationOutcome::Created) << again.error.toStdString();
    }
    // After any replacement the marker is gone, and there is exactly one user and one site again.
    ASSERT_TRUE(connect());
    EXPECT_EQ(count("tbladdressbook"), 0);
    EXPECT_EQ(count("tblusers"), 1);
    EXPECT_EQ(count("tblsite"), 1);
}

// With a site and account already present, WriteFirstSite and WriteFirstAccount must add no second
// row. The SystemCode and Name just set survive. Cleared switch choices read back as empty text,
// not NULL.
TEST_P(DatabaseCreationDb, FirstSiteAndAccountAreWrittenOnce)
{
    Recordset rs(Check);
    ASSERT_TRUE(rs.execute("UPDATE tblsite SET SystemCode = ?, Name = ?", {QString("C"), QString("Head Office")}));
    SetupChoices serial = m_choices;
    serial.SwitchIP.clear();
    serial.SwitchPort.clear();
    QString error;
    ASSERT_TRUE(WriteFirstSite(Check, serial, &error)) << error.toStdString();
    ASSERT_TRUE(WriteFirstAccount(Check, &error)) << error.toStdString();

    ASSERT_TRUE(rs.open("SELECT * FROM tblsite"));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.field("SystemCode"), "C");
    EXPECT_EQ(rs.field("Name"), "Head Office");
    EXPECT_EQ(rs.field("SwitchIP"), "");
    EXPECT_FALSE(rs.isNull("SwitchIP")) << "an empty choice is empty text";
    EXPECT_FALSE(rs.isNull("SwitchPort"));
    EXPECT_EQ(count("tblusers"), 1);
}

TEST_P(DatabaseCreationDb, FailuresSayWhatFailedAndKeepThePasswordOut)
{
    // Every CreateDatabase call below would try to drop the database, so the check connection must
    // be closed first.
    Database::closeConnection(Check); // PostgreSQL drops no database in use
    SetupChoices wrong = m_choices;
    wrong.AdminPass = "Not-The-Admin-Pass";
    // A wrong admin password must fail with an error that does not contain the password. The
    // extracted script must still be removed.
    const CreationResult refused = CreateDatabase(wrong, m_options);
    EXPECT_EQ(refused.outcome, CreationOutcome::Failed);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_FALSE(refused.error.contains("Not-The-Admin-Pass")) << refused.error.toStdString();
    EXPECT_EQ(leftBehind(), QStringList()) << "the script taken out is gone after a failure too";

    // An empty DefaultAdminPass stops creation with an error naming that setting. The fixture
    // registry is then restored for the remaining steps.
    m_reg.setProductValue("DefaultAdminPass", "");
    const CreationResult noAdmin = CreateDatabase(m_choices, m_options);
    EXPECT_EQ(noAdmin.outcome, CreationOutcome::Failed);
    EXPECT_TRUE(noAdmin.error.contains("DefaultAdminPass")) << noAdmin.error.toStdString();
    TestDatabase::useFixtureRegistry(m_reg, GetParam());

    // Without Data.dat, or without the server's member in it, the existing
    // database is kept although it was to be replaced.
    ASSERT_TRUE(QFile::remove(m_options.dataFile));
    const CreationResult noData = CreateDatabase(m_choices, m_options);
    EXPECT_EQ(noData.outcome, CreationOutcome::Failed);
    EXPECT_TRUE(noData.error.contains(m_options.dataFile)) << noData.error.toStdString();
    const QString other = GetParam() == "1" ? "ORVANE_DB_POST.database" : "ORVANE_DB_MYSQL.database";
    ASSERT_TRUE(QFile::copy(ORVANE_SOURCE_DIR "/dbsetup/" + other, m_install.filePath(other)));
    ASSERT_TRUE(ZipFiles(m_options.dataFile, {other, ""}, m_install.path(), 0).done);
    const CreationResult noMember = CreateDatabase(m_choices, m_options);
    EXPECT_EQ(noMember.outcome, CreationOutcome::Failed);
    EXPECT_TRUE(noMember.error.contains(scriptFileName(m_choices.DBType))) << noMember.error.toStdString();
    EXPECT_EQ(leftBehind(), QStringList());
    ASSERT_TRUE(QFile::remove(m_options.dataFile));
    // The real Data.dat is put back so TearDown can recreate the database.
    ASSERT_TRUE(QFile::copy(ORVANE_BINARY_DIR "/dbsetup/Data.dat", m_options.dataFile)); // for TearDown
    // The check connection reopens and the single user is still there, proving that no failure
    // above dropped the database.
    ASSERT_TRUE(connect()) << "none of these failures drops the database";
    EXPECT_EQ(count("tblusers"), 1);
}

// Each server type in ServerTypes becomes one instance, named by serverName.
INSTANTIATE_TEST_SUITE_P(Servers, DatabaseCreationDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
