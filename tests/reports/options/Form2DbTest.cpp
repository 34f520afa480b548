/*
 * Tests the options window against each real server type. Every test opens the window from the
 * main menu's Command7, with a scratch installation, a temporary registry and tables reset to
 * known rows. SetUp snapshots tblextensions and tblsite, empties them and refills them, and
 * TearDown restores them after all windows are unloaded. Checks read back what the window wrote:
 * the registry, the collector files in the scratch installation, the extension table and the
 * logging rows tagged with Marker. The mail tests point the window's SMTP boxes at a local
 * SmtpTestServer and inspect the sessions it recorded.
 */
#include "reports/options/BackupTask.h"
#include "reports/options/Form2.h"
#include "reports/options/TestMail.h"
#include "reports/shell/Form1.h"
#include "shared/Recordset.h"
#include "support/EventWait.h"
#include "support/KeptTables.h"
#include "support/ReportsWindows.h"
#include "support/ScratchInstallation.h"
#include "support/SmtpTestServer.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace Reports;

// The options window on the real servers: opened from the main menu, Save
// and Exit, a failed extension write, returning from a child window, and
// the test mails against a local SMTP server. The tables it touches are
// put back as they were after each test.
namespace {

// The rows of a table, put back whole when the object goes.
class TableSnapshot {
public:
    // keep() copies the table as it stands. A snapshot must therefore be built while the database
    // connection is open and before the test changes any rows.
    explicit TableSnapshot(const QString& table)
        : m_kept({table}) { EXPECT_TRUE(m_kept.keep()); }
    // The destructor reopens the database itself because tests close it after use. If it cannot be
    // opened, the rows are left as they are; otherwise the connection is closed again after the
    // restore.
    ~TableSnapshot()
    {
        if (!OpenDatabase())
            return;
        EXPECT_TRUE(m_kept.putBack());
        CloseDatabase();
    }

private:
    KeptTables m_kept;
};

// Used as the logged-in user so that this fixture's logging rows can be found and deleted without
// touching anyone else's.
const QString Marker = QStringLiteral("H15 options marker");

// A mail server that offers no login.
SmtpTestServer::Options withoutLogin()
{
    // An empty mechanism list makes the server advertise no login.
    SmtpTestServer::Options options;
    options.authMechanisms = "";
    return options;
}

class OptionsWindowDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        // The scratch installation exists before the database opens, and TearDown removes it last.
        m_installation = std::make_unique<ScratchInstallation>();
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        // Snapshots are taken before the deletes below, so TearDown restores the rows the server
        // had rather than the test's.
        m_extensions = std::make_unique<TableSnapshot>("tblextensions");
        m_sites = std::make_unique<TableSnapshot>("tblsite");
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.execute("DELETE FROM tblextensions")) << rs.lastError().toStdString();
        ASSERT_TRUE(rs.execute("DELETE FROM tblsite")) << rs.lastError().toStdString();
        for (const ListRow& row : Extensions)
            ASSERT_TRUE(rs.execute("INSERT INTO tblextensions (ExtensionNo, Name) VALUES (?, ?)", {row.text, row.sub}));
        for (const auto& [id, email] : {std::pair{7, "second@example.com"}, std::pair{3, "first@example.com"}})
            ASSERT_TRUE(rs.execute("INSERT INTO tblsite (ID, Name, Email) VALUES (?, ?, ?)", {id, "Site", email}));
        // Rows left under Marker by an earlier run are removed, so auditRows counts only this
        // test's saves.
        rs.execute("DELETE FROM tbllogging WHERE " + userColumn() + " = ?", {Marker});
        // Closed here. Each helper below opens and closes the connection around its own queries.
        CloseDatabase();
        m_session.LoggedInUser = Marker;
        m_session.AccessRights = Rights(QString(42, '1'));
    }

    void TearDown() override
    {
        // Windows are unloaded before any table is restored, so none is still open while the
        // tables are put back.
        unloadAll();
        if (OpenDatabase()) {
            Recordset(DbConnection).execute("DELETE FROM tbllogging WHERE " + userColumn() + " = ?", {Marker});
            CloseDatabase();
        }
        // Snapshots are released in the reverse order of creation, and each destructor puts its
        // table back.
        m_sites.reset();
        m_extensions.reset();
        ReportsWindowTest::TearDown();
        m_installation.reset();
    }

    // The User column is quoted with double quotes for server type "3" and with backticks for
    // every other type.
    static QString userColumn() { return GetParam() == "3" ? "\"User\"" : "`User`"; }

    // Returns the extension rows ordered by number. It returns an empty list when the database
    // cannot be opened, which then fails any comparison with stored rows.
    static QList<ListRow> tableRows()
    {
        QList<ListRow> rows;
        if (!OpenDatabase())
            return rows;
        Recordset rs(DbConnection);
        rs.open("SELECT ExtensionNo, Name FROM tblextensions ORDER BY ExtensionNo");
        for (; !rs.eof(); rs.moveNext())
            rows.append({rs.field("ExtensionNo"), rs.field("Name")});
        CloseDatabase();
        return rows;
    }

    // Counts this fixture's "System Settings Saved" logging rows. A result of -1 means the
    // database could not be opened, and no expectation accepts it.
    static int auditRows()
    {
        if (!OpenDatabase())
            return -1;
        Recordset rs(DbConnection);
        rs.open("SELECT * FROM tbllogging WHERE " + userColumn() + " = ? AND Data = ?",
                {Marker, QStringLiteral("System Settings Saved")});
        const int count = rs.recordCount();
        CloseDatabase();
        return count;
    }

    // Adds a row directly to the window's list, so Save then has to write it to tblextensions.
    static void addExtension(QWidget* options, const QString& number, const QString& name)
    {
        child<QTreeWidget>(options, "ListView1")->addTopLevelItem(new QTreeWidgetItem(QStringList{number, name}));
    }

    Form2* openFromMenu()
    {
        // DBIP is saved and put back around showing the menu, so the window opened from it reaches
        // the test server.
        const QString server = DBIP; // the menu is shown as connected elsewhere
        Form1* menu = showMainWindow<Form1>(QString(42, '1'));
        DBIP = server;
        // Set again after the menu is shown, so rows the options window logs carry Marker.
        m_session.LoggedInUser = Marker;
        static_cast<QPushButton*>(child(menu, "Command7"))->click();
        return Forms::loadedForm<Form2>();
    }

    // The two rows SetUp writes. Tests compare the table to them to see that nothing changed.
    inline static const QList<ListRow> Extensions = {{"201", "Reception"}, {"202", "Sales"}};
    TempRegistry m_registry;
    std::unique_ptr<ScratchInstallation> m_installation;
    std::unique_ptr<TableSnapshot> m_extensions;
    std::unique_ptr<TableSnapshot> m_sites;
};

TEST_P(OptionsWindowDb, OpensFromTheMainMenuWithItsLists)
{
    m_registry.setProductValue("SMTPServer", "mail.example.com");
    Form2* options = openFromMenu();
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isVisible());
    // Opening the options window hides the main menu.
    EXPECT_FALSE(Forms::find("Form1")->isVisible());
    // Label3 shows "2", matching the two extension rows written in SetUp.
    EXPECT_EQ(child<QLabel>(options, "Label3")->text(), "2");
    auto* list = child<QTreeWidget>(options, "ListView1");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Reception");
    // Text2 is filled from the SMTPServer registry value written before the window opened.
    EXPECT_EQ(child<QLineEdit>(options, "Text2")->text(), "mail.example.com");
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_P(OptionsWindowDb, SaveAndExitStoresValuesFilesAndCloses)
{
    Form2* options = openFromMenu();
    ASSERT_NE(options, nullptr);
    child<QLineEdit>(options, "Text20")->setText("07:15");
    child<QLineEdit>(options, "Text5")->setText("s3cret");
    child<QCheckBox>(options, "Check10")->setChecked(true);
    child<QPlainTextEdit>(options, "Text23")->setPlainText("LOGIN:,admin\nPASS:,x");
    // The name holds both kinds of quote, so the stored row shows they reach the table unchanged.
    addExtension(options, "203", "O'Brien \"Stores\"");
    child<QPushButton>(options, "Command47")->click();
    // Command1 is Save and Exit. settle lets the save, the confirmation box and the return to the
    // menu finish.
    child<QPushButton>(options, "Command1")->click();
    settle();

    ASSERT_FALSE(MessageBox::shown().isEmpty());
    EXPECT_EQ(MessageBox::shown().last().text, "Settings saved!");
    EXPECT_EQ(MessageBox::shown().last().title, "Save Settings");
    EXPECT_FALSE(Forms::isLoaded("Form2"));
    EXPECT_TRUE(isShown("Form1"));

    EXPECT_EQ(m_registry.productValue("TimeOpen"), "07:15");
    // Values not typed here are still written, for example TimeClosed as 17:30 and Lang as 1033.
    EXPECT_EQ(m_registry.productValue("TimeClosed"), "17:30");
    EXPECT_EQ(m_registry.productValue("SMTPPass"), "s3cret");
    EXPECT_EQ(m_registry.productValue("CostCompute"), "0");
    EXPECT_EQ(m_registry.productValue("Lang"), "1033");
    EXPECT_EQ(m_registry.productValue("rptTC"), "002001118");
    // Text23's lines go to IP.DAT with CRLF endings, including a final one, so "a\nb" becomes
    // "a\r\nb\r\n".
    EXPECT_EQ(m_installation->collectorFile("IP.DAT"), "LOGIN:,admin\r\nPASS:,x\r\n");
    EXPECT_EQ(m_installation->collectorFile("COMM.DAT"), "\r\n");
    EXPECT_TRUE(BackupTask::exists());
    // The new row follows the two from SetUp in ExtensionNo order.
    EXPECT_EQ(tableRows(), (QList<ListRow>{{"201", "Reception"}, {"202", "Sales"}, {"203", "O'Brien \"Stores\""}}));
    // One save writes exactly one logging row under Marker.
    EXPECT_EQ(auditRows(), 1);
}

TEST_P(OptionsWindowDb, AFailedExtensionWriteLeavesTheTableAndTheWindow)
{
    Form2* options = openFromMenu();
    ASSERT_NE(options, nullptr);
    child<QTreeWidget>(options, "ListView1")->clear();
    addExtension(options, "204", "Fine");
    // An 11-digit number. The test expects its insert to fail with a message that names
    // tblextensions.
    addExtension(options, "12345678901", "Too long a number for the table");
    child<QLineEdit>(options, "Text21")->setText("18:45");
    child<QPushButton>(options, "Command1")->click();
    settle();

    ASSERT_FALSE(MessageBox::shown().isEmpty());
    const MessageBox::Shown box = MessageBox::shown().last();
    EXPECT_TRUE(box.text.contains("tblextensions")) << box.text.toStdString();
    EXPECT_NE(box.text, "Settings saved!");
    EXPECT_TRUE(Forms::isLoaded("Form2"));
    EXPECT_TRUE(options->isVisible());
    // Neither the clear nor row 204 is kept: the table still holds exactly the two SetUp rows
    // after the failed write.
    EXPECT_EQ(tableRows(), Extensions);
    // The rest was stored, the audit row first.
    EXPECT_EQ(m_registry.productValue("TimeClosed"), "18:45");
    EXPECT_EQ(auditRows(), 1);
}

TEST_P(OptionsWindowDb, ReturningFromAChildWindowDoesNotReload)
{
    Form2* options = openFromMenu();
    ASSERT_NE(options, nullptr);
    child<QLineEdit>(options, "Text20")->setText("09:05");
    ASSERT_TRUE(OpenDatabase());
    // Written to the table after the window opened. The list must not pick it up when the window
    // comes back.
    Recordset(DbConnection).execute("INSERT INTO tblextensions (ExtensionNo, Name) VALUES (?, ?)", {"299", "Late"});
    CloseDatabase();

    // clickOpens is expected to report whether the click loaded Form14.
    ASSERT_TRUE(clickOpens(options, "Command42", "Form14"));
    Forms::Unload("Form14");
    settle();
    ASSERT_TRUE(isShown("Form2"));
    EXPECT_EQ(Forms::loadedForm<Form2>(), options);
    // The unsaved edit survives the round trip, and the list still has its two rows, not three.
    EXPECT_EQ(child<QLineEdit>(options, "Text20")->text(), "09:05");
    EXPECT_EQ(child<QTreeWidget>(options, "ListView1")->topLevelItemCount(), 2);
    // Each of the other child windows, opened from its button, must also hand control back to this
    // window once it is unloaded.
    for (const auto& [button, window] : {std::pair{"Command43", "Form15"}, std::pair{"Command44", "Form16"},
                                         std::pair{"Command46", "Form17"}}) {
        ASSERT_TRUE(clickOpens(options, button, window)) << button;
        Forms::Unload(window);
        settle();
        EXPECT_TRUE(isShown("Form2")) << window;
    }
}

// ---- test mail ----

class TestMailDb : public OptionsWindowDb {
protected:
    // The password the tests type. The failure test checks that it never appears in a message.
    inline static const QString Password = QStringLiteral("Zq9-secret");

    // Fills the SMTP boxes: Text2 is the host, Text3 the port, Text4 the user, Text5 the password
    // and Text6 the sender. Check6 turns on authentication and Check5 turns on SSL. Nothing is
    // sent until a send button is clicked.
    Form2* openWithMail(quint16 port, bool authenticate = false, bool ssl = false)
    {
        Form2* options = openFromMenu();
        child<QLineEdit>(options, "Text2")->setText("127.0.0.1");
        child<QLineEdit>(options, "Text3")->setText(QString::number(port));
        child<QLineEdit>(options, "Text4")->setText("reports");
        child<QLineEdit>(options, "Text5")->setText(Password);
        child<QLineEdit>(options, "Text6")->setText("calls@example.com");
        child<QCheckBox>(options, "Check6")->setChecked(authenticate);
        child<QCheckBox>(options, "Check5")->setChecked(ssl);
        return options;
    }
};

TEST_P(TestMailDb, PlainSendGoesToTheSiteWithTheLowestId)
{
    SmtpTestServer server(withoutLogin());
    Form2* options = openWithMail(server.port());
    // Command49 sends the test mail.
    child<QPushButton>(options, "Command49")->click();
    ASSERT_FALSE(MessageBox::shown().isEmpty());
    EXPECT_EQ(MessageBox::shown().last().text, "Test Email Sent!");
    ASSERT_EQ(server.sessions().size(), 1);
    const SmtpTestServer::Session mail = server.sessions().front();
    // Sites 3 and 7 both exist, but only the one with ID 3 receives the mail.
    EXPECT_EQ(mail.rcptTo, QList<QByteArray>{"<first@example.com>"});
    EXPECT_TRUE(mail.mailFrom.contains("calls@example.com"));
    EXPECT_TRUE(mail.message.contains("Subject: Orvane Test Email"));
    EXPECT_TRUE(mail.message.contains("This is a test email from Orvane Call Accounting System"));
    EXPECT_FALSE(mail.message.contains("Logo.jpg"));
}

TEST_P(TestMailDb, AttachSendsTheLogoWhenItIsThere)
{
    SmtpTestServer server(withoutLogin());
    Form2* options = openWithMail(server.port());
    // Command50 attaches the logo when the file exists. This first click comes before the file is
    // written.
    child<QPushButton>(options, "Command50")->click(); // no logo yet
    // A short file at the logo path is enough for the attachment to be added.
    QFile logo(TestMail::logoPath());
    ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
    logo.write("\xff\xd8\xff logo");
    logo.close();
    child<QPushButton>(options, "Command50")->click();
    ASSERT_EQ(server.sessions().size(), 2);
    EXPECT_FALSE(server.sessions()[0].message.contains("Logo.jpg"));
    EXPECT_TRUE(server.sessions()[1].message.contains("Logo.jpg"));
    EXPECT_EQ(MessageBox::shown().last().text, "Test Email Sent!");
}

TEST_P(TestMailDb, SslTickedWithoutAuthenticationSendsAsTheScheduledRunDoes)
{
    // The server offers no STARTTLS: with the SSL flag on the send would fail.
    SmtpTestServer server({.authMechanisms = "PLAIN LOGIN", .user = "reports", .password = "Zq9-secret"});
    // SSL is ticked and authentication is off. The session must finish without any AUTH command,
    // even though the server offers login.
    Form2* options = openWithMail(server.port(), false, true);
    child<QPushButton>(options, "Command49")->click();
    ASSERT_EQ(server.sessions().size(), 1);
    EXPECT_TRUE(server.sessions().front().messageComplete);
    EXPECT_FALSE(server.sessions().front().authAsked);
    EXPECT_EQ(MessageBox::shown().last().text, "Test Email Sent!");
}

TEST_P(TestMailDb, FailuresAreReportedWithoutThePassword)
{
    // The server accepts only the password "other", so logging in with Password fails.
    SmtpTestServer server({.authMechanisms = "PLAIN LOGIN", .user = "reports", .password = "other"});
    Form2* options = openWithMail(server.port(), true, false);
    child<QPushButton>(options, "Command49")->click();
    const MessageBox::Shown failed = MessageBox::shown().last();
    EXPECT_TRUE(failed.text.startsWith("The test email was not sent")) << failed.text.toStdString();
    EXPECT_FALSE(failed.text.contains(Password));
    EXPECT_EQ(failed.icon, MessageBox::Icon::Exclamation);

    const int sessions = server.sessions().size();
    // Port 0, 65536, a port with trailing letters and an empty port must all be refused before any
    // connection, so the session count stays as it was. Only the non-empty entries are expected to
    // mention the port.
    for (const char* port : {"0", "65536", "25x", ""}) {
        child<QLineEdit>(options, "Text3")->setText(port);
        child<QPushButton>(options, "Command49")->click();
        if (*port) {
            EXPECT_TRUE(MessageBox::shown().last().text.contains("port")) << port;
        }
    }
    EXPECT_EQ(server.sessions().size(), sessions);
}

TEST_P(TestMailDb, NoSiteSendsNothing)
{
    SmtpTestServer server(withoutLogin());
    ASSERT_TRUE(OpenDatabase());
    // With no site there is no recipient, so both buttons refuse before connecting.
    Recordset(DbConnection).execute("DELETE FROM tblsite");
    CloseDatabase();
    Form2* options = openWithMail(server.port());
    for (const char* button : {"Command49", "Command50"}) {
        child<QPushButton>(options, button)->click();
        EXPECT_EQ(MessageBox::shown().last().text, "No default site has been configured, test email failed!");
        EXPECT_EQ(MessageBox::shown().last().title, "Orvane Reports");
    }
    EXPECT_TRUE(server.sessions().isEmpty());
}

// Compute Costs from the window: asked first, then run as a job while the
// busy panel shows; the window is locked until it ends.
TEST_P(OptionsWindowDb, ComputeCostsFillsTheCostTableAsAJob)
{
    ASSERT_TRUE(OpenDatabase());
    // Built while the connection is open, as keep() requires. Its destructor restores tblcostcount
    // when the test ends.
    TableSnapshot costs("tblcostcount");
    Recordset(DbConnection).execute("DELETE FROM tblcostcount");
    Recordset answered(DbConnection);
    // The expected count is the non-internal calls with a non-zero duration. Each should get one
    // row in tblcostcount.
    answered.open("SELECT COUNT(*) AS n FROM tblphonedata WHERE Internal = 0 AND Duration <> '00:00:00'");
    const int expected = answered.field("n").toInt();
    CloseDatabase();

    Form2* options = openFromMenu();
    ASSERT_TRUE(options);
    // A scripted No answers the confirmation, so nothing runs and the busy panel Frame28 stays
    // hidden.
    MessageBox::scriptAnswer(MessageBox::Result::No);
    static_cast<QPushButton*>(child(options, "Command51"))->click();
    EXPECT_FALSE(child(options, "Frame28")->isVisible());

    MessageBox::scriptAnswer(MessageBox::Result::Yes);
    const int messagesBefore = MessageBox::shown().size();
    // With Yes the job starts: Frame28 shows, and Save and Exit is disabled while the job runs.
    static_cast<QPushButton*>(child(options, "Command51"))->click();
    EXPECT_TRUE(child(options, "Frame28")->isVisible());
    EXPECT_FALSE(child(options, "Command1")->isEnabled());
    // Waits up to 60000 ms for the panel to hide, which marks the end of the job.
    ASSERT_TRUE(waitUntil([&] { return !child(options, "Frame28")->isVisible(); }, 60000));
    EXPECT_TRUE(child(options, "Command1")->isEnabled());
    EXPECT_EQ(MessageBox::shown().size(), messagesBefore + 1) << "only the question is shown";

    ASSERT_TRUE(OpenDatabase());
    Recordset written(DbConnection);
    written.open("SELECT COUNT(*) AS n FROM tblcostcount");
    EXPECT_EQ(written.field("n").toInt(), expected);
    CloseDatabase();
}

// Both fixtures are instantiated once for every entry in TestDatabase::ServerTypes.
INSTANTIATE_TEST_SUITE_P(Servers, OptionsWindowDb, ::testing::ValuesIn(TestDatabase::ServerTypes));
INSTANTIATE_TEST_SUITE_P(Servers, TestMailDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
