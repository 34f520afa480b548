/*
 * Runs the backup and restore window against each real database server, so that backup, restore
 * and audit-row failures are checked on live tables. SetUp opens the shared database, deletes rows
 * an earlier run left, keeps a copy of the backup tables and closes the connection. TearDown
 * reopens it, puts the tables back and deletes the test's rows again. Each test clicks the
 * window's buttons, waits for its job, then checks the recorded message boxes, whether the window
 * is loaded, and row counts that count() reads over a connection of its own.
 */
#include "reports/backup/Form4.h"

#include "platform/Ansi.h"
#include "reports/backup/BackupTables.h"
#include "reports/backup/BackupWriter.h"
#include "platform/gui/Job.h"
#include "shared/Recordset.h"
#include "support/FileMode.h"
#include "support/ReportsWindows.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>

using namespace Reports;

// The backup and restore window against the real servers: a backup or a
// clean restore unloads the window and writes its log row; a restore with
// refused lines says so and leaves the window usable.
namespace {

// The start of one restore line: a test appends the values and the closing parenthesis, and any
// text after that parenthesis makes the line one the restore refuses.
const QString Ext = QStringLiteral("INSERT INTO tblextensions(ExtensionNo,Name) VALUES (");

// Parameterised by server type, so every test runs once on each server in
// TestDatabase::ServerTypes.
class Form4Db : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ReportsWindowTest::SetUp();
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        // Deleting before keep() means the kept copy holds no F4 rows, so putBack() cannot bring
        // any back.
        removeOwnRows();
        // A restore replaces the tables it has lines for.
        ASSERT_TRUE(m_kept.keep());
        // Closed so that each test starts with no open connection; count() and TearDown open one
        // when they need it.
        CloseDatabase();
    }

    void TearDown() override
    {
        // If the database cannot be reopened, the tables are not put back and the test's rows
        // stay.
        if (OpenDatabase()) {
            EXPECT_TRUE(m_kept.putBack());
            removeOwnRows();
        }
        ReportsWindowTest::TearDown();
    }

    void removeOwnRows()
    {
        Recordset rs(DbConnection);
        rs.execute("DELETE FROM tblextensions WHERE ExtensionNo LIKE 'F4%'");
        // Each log row the window writes carries a file path under folder(), so matching on the
        // folder finds this test's rows only.
        rs.execute("DELETE FROM tbllogging WHERE Data LIKE ?", {"%" + folder() + "%"});
    }

    Form4* open()
    {
        // Fifteen characters, all 1, as in Form4Test's All, so every frame and box is shown.
        m_session.AccessRights = Rights(QString("1111111") + "11111111");
        m_session.LoggedInUser = "Administrator";
        return show<Form4>();
    }

    static void click(QWidget* w, const char* name) { QTest::mouseClick(child(w, name), Qt::LeftButton); }
    static void tick(QWidget* w, const char* name) { child<QCheckBox>(w, name)->setChecked(true); }

    // Runs the window's job to its end.
    static bool waitForJob(QWidget* w)
    {
        // The loaded check comes first, so w reaches Job::isRunning only while Form4 is still
        // loaded; a backup or clean restore unloads it. Returns false after 60 s.
        return QTest::qWaitFor([w] { return !Forms::isLoaded("Form4") || !Job::isRunning(w); }, 60000);
    }

    int count(const QString& sql, const QVariantList& binds)
    {
        EXPECT_TRUE(OpenDatabase());
        Recordset rs(DbConnection);
        // -1 when the query fails, so a failed query is not mistaken for a count of 0.
        const int n = rs.open(sql, binds) ? rs.field(0).toInt() : -1;
        CloseDatabase();
        return n;
    }

    // An exact match on Data, e.g. "Backup Created - " followed by the full backup path.
    int logRows(const QString& text) { return count("SELECT COUNT(*) FROM tbllogging WHERE Data = ?", {text}); }

    QString writeFile(const QString& name, const QStringList& lines)
    {
        // Written under folder(), so removeOwnRows' LIKE on the folder also matches the log rows
        // that name these files.
        const QString path = QDir(folder()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString& line : lines)
            file.write(Ansi::fromUnicode(line) + "\r\n");
        return path;
    }

    TempRegistry m_reg;
    KeptBackupTables m_kept;
};

TEST_P(Form4Db, BackupUnloadsLogsAndWritesWhatTheBackupModeWrites)
{
    Form4* w = open();
    const QString path = QDir(folder()).filePath("window.ovb");
    child<QLineEdit>(w, "Text2")->setText(path);
    for (const char* box : {"Check1", "Check2", "Check3"})
        tick(w, box);
    // With a 0022 umask a new file would keep read bits for group and others, so expecting 0600
    // below shows the writer sets the mode itself.
    ScopedUmask permissive(0022);
    click(w, "Command3");
    ASSERT_TRUE(waitForJob(w));
    settle();

    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().first().text, Form4::BackupCompleteMessage);
    EXPECT_EQ(MessageBox::shown().first().title, "Backup Complete");
    EXPECT_FALSE(Forms::isLoaded("Form4"));
    EXPECT_TRUE(isShown("Form1"));
    EXPECT_EQ(fileMode(path), 0600);
    EXPECT_EQ(logRows("Backup Created - " + path), 1);

    // The automated backup is written to the same folder, and the byte comparison below shows the
    // window writes exactly what that mode writes.
    const Backup::Outcome mode = Backup::writeAutomatedBackup(folder());
    ASSERT_TRUE(mode.written) << mode.error.toStdString();
    QFile windowFile(path);
    QFile modeFile(QDir(folder()).filePath(Backup::AutomatedBackupFile));
    ASSERT_TRUE(windowFile.open(QIODevice::ReadOnly) && modeFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(windowFile.readAll(), modeFile.readAll());
}

TEST_P(Form4Db, RestoreEndsCompleteOrSaysWhatWasRefused)
{
    const QString clean = writeFile("clean.ovb", {Ext + "'F4a','Reception')"});
    const QString mixed = writeFile("mixed.ovb", {Ext + "'F4b','Sales')", Ext + "'F4c','x'); DELETE FROM tblusers"});

    // A refused line: the window stays and names it; its group is left as it
    // was, so nothing is logged.
    Form4* w = open();
    child<QLineEdit>(w, "Text3")->setText(mixed);
    // Check4 is the only group ticked, and the refusal message names the group left as it was.
    tick(w, "Check4");
    // Answers the restore's question, which comes first: message 0 is the question and message 1
    // the result.
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    click(w, "Command5");
    ASSERT_TRUE(waitForJob(w));
    ASSERT_EQ(MessageBox::shown().size(), 2);
    EXPECT_TRUE(MessageBox::shown().at(1).text.contains("0 rows were restored and 1 lines were refused. Left as "
                                                        "they were: System Options."))
        << MessageBox::shown().at(1).text.toStdString();
    EXPECT_TRUE(MessageBox::shown().at(1).text.contains("line 2: text after"));
    EXPECT_TRUE(isShown("Form4"));
    EXPECT_FALSE(child(w, "Frame3")->isVisible());
    EXPECT_TRUE(child(w, "Command5")->isEnabled());
    EXPECT_EQ(logRows("Data Restored - " + mixed), 0);
    // Even F4b, whose line was fine, is absent: a refused line leaves its whole group unchanged.
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblextensions WHERE ExtensionNo LIKE ?", {"F4%"}), 0);

    // A clean restore: the completion message, the window unloads, the row is logged.
    MessageBox::clearScript();
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    // The window is still loaded after the refusal and Check4 is still ticked, so only the file
    // changes.
    child<QLineEdit>(w, "Text3")->setText(clean);
    click(w, "Command5");
    ASSERT_TRUE(waitForJob(w));
    settle();
    ASSERT_EQ(MessageBox::shown().size(), 2);
    EXPECT_EQ(MessageBox::shown().at(1).text, Form4::RestoreCompleteMessage);
    EXPECT_EQ(MessageBox::shown().at(1).title, "Restore Complete");
    EXPECT_FALSE(Forms::isLoaded("Form4"));
    EXPECT_EQ(logRows("Data Restored - " + clean), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM tblextensions WHERE ExtensionNo LIKE ?", {"F4%"}), 1);

    // A file that cannot be read: said so, no log row.
    w = open();
    // Never written, so reading it fails.
    const QString gone = QDir(folder()).filePath("gone.ovb");
    child<QLineEdit>(w, "Text3")->setText(gone);
    MessageBox::clearScript();
    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    click(w, "Command5");
    ASSERT_TRUE(waitForJob(w));
    ASSERT_EQ(MessageBox::shown().size(), 2);
    EXPECT_TRUE(MessageBox::shown().at(1).text.contains("cannot be read")) << MessageBox::shown().at(1).text.toStdString();
    EXPECT_TRUE(isShown("Form4"));
    EXPECT_EQ(logRows("Data Restored - " + gone), 0);
}

// The audit row of a finished backup or restore that cannot be written (the
// shared login is refused once the job has its own connection): the work
// stands and says so, and the missing row is reported as a failure after it.
TEST_P(Form4Db, AnAuditRowThatCannotBeWrittenIsReported)
{
    const QString restoreFile = writeFile("logged.ovb", {Ext + "'F4d','Stores')"});
    const struct {
        const char* what;
        const char* box;
        const char* button;
        QString path;
        QString done;
        QString notLogged;
        QString title;
        QString row;
    } cases[] = {
        {"backup", "Check1", "Command3", QDir(folder()).filePath("unlogged.ovb"), Form4::BackupCompleteMessage,
         Form4::BackupNotLoggedMessage, "Backup", "Backup Created - "},
        {"restore", "Check4", "Command5", restoreFile, Form4::RestoreCompleteMessage, Form4::RestoreNotLoggedMessage,
         "Restore", "Data Restored - "},
    };
    const QString password = SQLPass;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBox::clearScript();
        MessageBox::scriptAnswer(MessageBox::Result::Yes); // the restore's question
        Form4* w = open();
        // The backup takes its location from Text2 and the restore takes its file from Text3.
        child<QLineEdit>(w, c.box == QLatin1String("Check1") ? "Text2" : "Text3")->setText(c.path);
        tick(w, c.box);
        click(w, c.button);
        SQLPass = QStringLiteral("not the password"); // the job has its own connection already
        const bool ended = waitForJob(w);
        settle();
        // Put back before the assertion, so a wait that timed out does not leave the wrong
        // password for later cases and tests.
        SQLPass = password;
        ASSERT_TRUE(ended);

        ASSERT_GE(MessageBox::shown().size(), 2);
        // The completion box is second to last and the failure box comes after it.
        EXPECT_EQ(MessageBox::shown().at(MessageBox::shown().size() - 2).text, c.done);
        const auto& failure = MessageBox::shown().last();
        EXPECT_TRUE(failure.text.startsWith(c.notLogged)) << failure.text.toStdString();
        EXPECT_GT(failure.text.size(), c.notLogged.size()) << "the reason follows";
        EXPECT_EQ(failure.title, c.title);
        EXPECT_EQ(failure.icon, MessageBox::Icon::Exclamation);
        EXPECT_EQ(logRows(c.row + c.path), 0);
    }
}

// One instance per server type, each named after its server.
INSTANTIATE_TEST_SUITE_P(Servers, Form4Db, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
