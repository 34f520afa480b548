/*
 * Runs the built orvane_reports program as a child process against each test database server type,
 * with the display variables removed, and checks its Backup run and its failure exits. The fixture
 * copies the program into a temporary application folder holding Reports/Standard and Company
 * Docs. It then opens the shared database through a temporary registry and deletes the marker rows
 * before and after each test. Tests insert markers through DbConnection, close the database before
 * starting the child, and reopen it when they need to query. Backup lines are judged by feeding
 * them to the restore reader, so a line passes only if restore gets the expected values back.
 */
#include "platform/Ansi.h"
#include "reports/backup/BackupWriter.h"
#include "reports/backup/RestoreParser.h"
#include "support/CuttingRelay.h"
#include "support/FileMode.h"
#include "shared/CipherKey.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Reports;

// The reports tool started as the scheduled tasks start it: a child process
// with no display at all.
namespace {

// Marker rows are listed in the order the backup writes its tables, so a line's table index also
// selects its marker.
struct Marker {
    QString table;
    QString insert; // the marker row's insert, values bound
    QVariantList binds;
    QStringList expected; // the values its backup line must carry
    QString tag;          // a piece of text only its line holds
};

// Rows of site or ID 987, and extension 9870, belong to this test, and removeMarkers finds them by
// these values.
const QString Site = QStringLiteral("987");

// The values hold quotes, backslashes, commas and a CRLF that the backup must escape. Each
// expected list adds the insert's literal columns in column order, NULL reads back as an empty
// string, and the raw data loses its trailing CRLF. Tags are written as they appear in a backup
// line, with a quote doubled, as in it''s.
QList<Marker> markers(const QString& storedUser)
{
    return {
        {"tblphonedata",
         "INSERT INTO tblphonedata(Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, "
         "Error, Supervision, Speedcall, Forward, Trunk, Account, Site) "
         "VALUES(?, ?, ?, ?, ?, ?, ?, 1, 0, 1, 0, 1, ?, NULL, ?)",
         {"31/12/2099", "23:59", "00:01:02", "2001", "003", "O'Neill \\ desk", "0113 496 0000", "T01", Site},
         {"31/12/2099", "23:59", "00:01:02", "2001", "003", "O'Neill \\ desk", "0113 496 0000", "1", "0",
          "1", "0", "1", "T01", "", Site},
         "'31/12/2099','23:59'"},
        {"tblrawdata", "INSERT INTO tblrawdata(Data, SiteID) VALUES(?, ?)", {"12/31 23:59 it's a record \\ with, commas\r\n", Site}, {"12/31 23:59 it's a record \\ with, commas", Site}, "it''s a record"},
        {"tblextensions", "INSERT INTO tblextensions(ExtensionNo, Name) VALUES(?, ?)", {"9870", "Reception 'front' desk"}, {"9870", "Reception 'front' desk"}, "'9870','Reception"},
        {"tblphonesystem",
         "INSERT INTO tblphonesystem(SystemID, Manafacturer, Model, IP, Port, Username, Password, VMNumber) "
         "VALUES(987, ?, ?, ?, ?, ?, ?, ?)",
         {"Maker's", "Model ''2''", "10.0.0.9", "1752", "admin", "p'w\\d", "8000"},
         {"987", "Maker's", "Model ''2''", "10.0.0.9", "1752", "admin", "p'w\\d", "8000"},
         "('987','Maker''s'"},
        {"tblsite",
         "INSERT INTO tblsite(ID, Name, Email, Addy1, Addy2, Addy3, Addy4, Postcode, Area, VM, SwitchIP, "
         "SwitchPort, SwitchMapping, SystemCode) VALUES(987, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {"St Mary's", "it@example.com", "1 King's Road", "", "", "", "LS1 1AA", "0113", "8000", "10.0.0.9",
          "1752", "Mitel 3300", "1"},
         {"987", "St Mary's", "it@example.com", "1 King's Road", "", "", "", "LS1 1AA", "0113", "8000",
          "10.0.0.9", "1752", "Mitel 3300", "1"},
         "('987','St Mary''s'"},
        {"tblusers",
         "INSERT INTO tblusers(Username, Password, Email, AccessType, GroupID) VALUES(?, 'x', '', '1', 0)",
         {storedUser},
         {},
         storedUser},
    };
}

class CommandLineDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(m_app.isValid());
        for (const char* sub : {"Reports/Standard", "Company Docs"})
            ASSERT_TRUE(QDir(m_app.path()).mkpath(QLatin1String(sub)));
        m_program = QDir(m_app.path()).filePath("orvane_reports");
        // The child runs from a copy inside the temporary folder, and as the tests show, the
        // installation folders it checks and the backup file it writes are those of that folder.
        ASSERT_TRUE(QFile::copy(ORVANE_BINARY_DIR "/reports/orvane_reports", m_program));
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        // The user name is stored enciphered; if enciphering gives no value, the empty name is
        // used instead.
        m_storedUser = encipherForStorage("H10backup").value_or("");
        // Rows left by an earlier run are cleared first, so each marker can appear exactly once.
        removeMarkers();
    }

    void TearDown() override
    {
        // The database is reopened when a test left it closed, so markers are removed whichever
        // way the test ended.
        if (!DbConnection.isEmpty() || OpenDatabase())
            removeMarkers();
        CloseDatabase();
    }

    void removeMarkers()
    {
        Recordset rs(DbConnection);
        rs.execute("DELETE FROM tblphonedata WHERE Site = ?", {Site});
        rs.execute("DELETE FROM tblrawdata WHERE SiteID = ?", {Site});
        rs.execute("DELETE FROM tblextensions WHERE ExtensionNo = '9870'");
        rs.execute("DELETE FROM tblphonesystem WHERE SystemID = 987");
        rs.execute("DELETE FROM tblsite WHERE ID = 987");
        rs.execute("DELETE FROM tblusers WHERE Username = ?", {m_storedUser});
    }

    // Runs the program with no display; returns its exit code.
    int run(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the display variables are dropped; the rest of the test's environment passes to the
        // child.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(name));
        process.setProcessEnvironment(env);
        process.start(m_program, arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        m_stderr = QString::fromLocal8Bit(process.readAllStandardError());
        // A crash reports -1, which never matches an expected exit code.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString backupPath() const { return QDir(m_app.path()).filePath(Backup::AutomatedBackupFile); }

    // The values of a backup line as the restore reads them back.
    static QStringList valuesAsRestoreReads(const QString& line)
    {
        // A reader over every table group: feeding the line and then finishing must give exactly
        // one statement, or the line does not stand alone as one restorable row.
        Backup::RestoreReader reader(Backup::Groups::all());
        QList<Backup::ReadOutcome> read = reader.feed(line);
        read += reader.finish();
        if (read.size() != 1 || read.first().kind != Backup::ReadOutcome::Kind::Statement) {
            ADD_FAILURE() << "not read back: " << line.toStdString();
            return {};
        }
        return read.first().statement.values;
    }

    TempRegistry m_reg;
    QTemporaryDir m_app;
    QString m_program;
    QString m_storedUser;
    QString m_stderr;
};

TEST_P(CommandLineDb, BackupWritesTheSixTablesInOrderAndReadsBack)
{
    const QList<Marker> rows = markers(m_storedUser);
    for (const Marker& m : rows)
        ASSERT_TRUE(Recordset(DbConnection).execute(m.insert, m.binds)) << m.table.toStdString();
    // An old backup is replaced whole.
    QFile old(backupPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents\r\n");
    old.close();
    CloseDatabase();

    ASSERT_EQ(run({"Backup"}), 0) << m_stderr.toStdString();
    EXPECT_EQ(fileMode(backupPath()), 0600); // it holds the accounts

    QFile file(backupPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every line, the last included, ends in CRLF, so the split leaves one empty piece at the end,
    // which is dropped.
    const QString text = Ansi::toUnicode(file.readAll());
    ASSERT_TRUE(text.endsWith("\r\n"));
    QStringList lines = text.split("\r\n");
    lines.removeLast();
    // No file with .ovb. in its name is left in the folder after the run.
    EXPECT_FALSE(QDir(m_app.path()).entryList(QDir::Files).join(" ").contains(".ovb."));

    ASSERT_TRUE(OpenDatabase());
    int lastSection = 0;
    QList<int> markerLinesFound(rows.size(), 0);
    // Each line must start with some table's head, and the last matching head wins. Sections may
    // never decrease, which keeps the tables in Backup::tables() order. Only lines holding the
    // section's tag are read back.
    for (const QString& line : lines) {
        int section = -1;
        for (int i = 0; i < Backup::tables().size(); ++i) {
            if (line.startsWith(Backup::tables().at(i).head()))
                section = i;
        }
        ASSERT_GE(section, 0) << line.toStdString();
        EXPECT_GE(section, lastSection) << "tables out of order at " << line.toStdString();
        lastSection = section;
        if (!line.contains(rows.at(section).tag))
            continue;
        const QStringList values = valuesAsRestoreReads(line);
        // Section 5 is tblusers: of its six values, only the enciphered user name and the password
        // x are checked.
        if (section == 5) {
            ASSERT_EQ(values.size(), 6);
            EXPECT_EQ(values.at(1), m_storedUser);
            EXPECT_EQ(values.at(2), "x");
        } else {
            EXPECT_EQ(values, rows.at(section).expected) << line.toStdString();
        }
        ++markerLinesFound[section];
    }
    // Each marker must turn up in exactly one line.
    EXPECT_EQ(markerLinesFound, QList<int>(rows.size(), 1));
}

TEST_P(CommandLineDb, ValuesTheFileCannotHoldAreNamedOnStandardError)
{
    // An extension name with characters the backup's encoding cannot hold.
    ASSERT_TRUE(Recordset(DbConnection).execute("INSERT INTO tblextensions(ExtensionNo, Name) VALUES('9870', ?)", {QString::fromUtf8("\u0141\u00f3d\u017a")}));
    CloseDatabase();
    // Exit code 5, yet the backup still gets written. Standard error names the row by table, key
    // column and key, and each character the file cannot hold is written as ?.
    EXPECT_EQ(run({"Backup"}), 5);
    EXPECT_TRUE(m_stderr.contains("tblextensions ExtensionNo 9870")) << m_stderr.toStdString();
    QFile file(backupPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("VALUES ('9870','?\xf3"
                                        "d?')\r\n"));
}

TEST_P(CommandLineDb, FailuresExitNonZeroWithAMessage)
{
    CloseDatabase();
    // A scheduled task whose file is not there fails and says why.
    EXPECT_EQ(run({"\"" + QDir(m_app.path()).filePath("Daily calls.ovr") + "\""}), 4);
    EXPECT_TRUE(m_stderr.contains("Daily calls.ovr cannot be read")) << m_stderr.toStdString();

    // A login the server refuses: the previous backup stays as it was.
    m_reg.setProductValue("SQLUser", "H10nobody");
    QFile old(backupPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous backup\r\n");
    old.close();
    EXPECT_EQ(run({"\"Backup\""}), 1);
    EXPECT_TRUE(m_stderr.contains("The automatic backup failed")) << m_stderr.toStdString();
    EXPECT_FALSE(m_stderr.contains(TestDatabase::fixtureValue("DefaultSQLPass")));
    // The failed login leaves the earlier backup untouched.
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "previous backup\r\n");
    old.close();

    // No server address: no window waits, the run says why.
    m_reg.setProductValue("SQLUser", "");
    m_reg.setProductValue("DBIP", "");
    EXPECT_EQ(run({"Backup"}), 2);
    EXPECT_TRUE(m_stderr.contains("database server address is not set")) << m_stderr.toStdString();

    // A missing folder of the installation: one message per folder.
    m_reg.setProductValue("DBIP", "127.0.0.1");
    // Removing Company Docs gives exit 3 and a single reinstall message.
    ASSERT_TRUE(QDir(m_app.path()).rmdir("Company Docs"));
    EXPECT_EQ(run({"Backup"}), 3);
    EXPECT_EQ(m_stderr.count("Please reinstall!"), 1) << m_stderr.toStdString();
    // Even this failed start leaves the Version value under Reports at 1.16.0.
    EXPECT_EQ(m_reg.productValue("Version", "Reports"), "1.16.0");
}

// The unattended backup on a server that stops answering in the middle of
// its read (held through a relay its settings name): it ends with its
// failure status once the read has waited AnswerLimit, and leaves no file.
TEST_P(CommandLineDb, ABackupWhoseServerStopsAnsweringEndsAtTheAnswerLimitLeavingNoFile)
{
    CloseDatabase();
    // A 2-second answer limit, which the failure message must name.
    m_reg.setProductValue("AnswerLimit", "2");
    m_reg.setProductValue("DBIP", "127.0.0.2");
    CuttingRelay relay(GetParam(), "127.0.0.2");
    // Armed to hold back the server's answer during the tblextensions read; cuts() counts how
    // often that happened.
    relay.arm(CuttingRelay::Cut::AnswerHeld, "tblextensions", 1);
    EXPECT_EQ(run({"Backup"}), 1);
    EXPECT_EQ(relay.cuts(), 1);
    EXPECT_TRUE(m_stderr.contains("The automatic backup failed")) << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains("did not answer")) << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains("within 2 seconds")) << m_stderr.toStdString();
    EXPECT_FALSE(QFile::exists(backupPath()));
    // Neither the backup nor any other .ovb file, hidden ones included, is left behind.
    EXPECT_TRUE(QDir(m_app.path()).entryList({"*.ovb*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// One instantiation per server type, with each test named after its server.
INSTANTIATE_TEST_SUITE_P(Servers, CommandLineDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
