#include "platform/gui/Job.h"
#include "reports/shell/Form1.h"
#include "reports/shell/Form6.h"
#include "shared/CipherKey.h"
#include "shared/ConnectionString.h"
#include "shared/EncryptionTools.h"
#include "shared/PasswordHash.h"
#include "shared/Recordset.h"
#include "support/AccessLogRows.h"
#include "support/CuttingRelay.h"
#include "support/OpeningStatements.h"
#include "support/ReportsWindows.h"
#include "support/ScopedEnv.h"
#include "support/TestDatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTest>

#include <memory>
#include <optional>
#include <utility>

using namespace Reports;

// The login window on a real database: accounts of our own, typed in as a
// user would.
namespace {

const QString OwnRights = QString("101010").leftJustified(42, '0');
const QString GroupRights = QString("010101").leftJustified(42, '1');
const QString GroupName = QStringLiteral("H10 login test group");
const QStringList Accounts = {"Htenuser", "Htengroup", "Htenorphan", "Htenlegacy", "Hten two"};

class LoginDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        removeAccounts();
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.execute("INSERT INTO tblusergroups(Group_Name, Group_Access) VALUES(?, ?)",
                               {GroupName, *encipherForStorage(GroupRights)}));
        ASSERT_TRUE(rs.open("SELECT GroupID FROM tblusergroups WHERE Group_Name = ?", {GroupName}));
        const int groupId = rs.field("GroupID").toInt();
        const QString legacy = EncryptionTools().URLEncodeBinaryData(
            *EncryptionTools().Encrypt(applicationKey(), "Old'Secret"));
        addAccount("Htenuser", hashPassword("Secret1"), 0);
        addAccount("Htengroup", hashPassword("Secret2"), groupId);
        addAccount("Htenorphan", hashPassword("Secret3"), 32000);
        addAccount("Htenlegacy", legacy, 0);
        addAccount("Hten two", hashPassword("Secret5"), 0);
        CloseDatabase();
        m_login = show<Form6>();
    }

    void TearDown() override
    {
        if (OpenDatabase())
            removeAccounts();
        ReportsWindowTest::TearDown();
    }

    void addAccount(const QString& name, const QString& password, int groupId)
    {
        ASSERT_TRUE(Recordset(DbConnection)
                        .execute("INSERT INTO tblusers(Username, Password, Email, AccessType, GroupID) "
                                 "VALUES(?, ?, '', ?, ?)",
                                 {*encipherForStorage(name), password, *encipherForStorage(OwnRights), groupId}));
    }

    void removeAccounts()
    {
        Recordset rs(DbConnection);
        for (const QString& name : Accounts) {
            rs.execute("DELETE FROM tblusers WHERE Username = ?", {*encipherForStorage(name)});
            rs.execute(QString("DELETE FROM tbllogging WHERE %1 = ?").arg(GetParam() == "3" ? "\"User\"" : "`User`"),
                       {name});
        }
        rs.execute("DELETE FROM tblusergroups WHERE Group_Name = ?", {GroupName});
    }

    QLineEdit* box(const char* name) const { return m_login->findChild<QLineEdit*>(name); }
    QPushButton* button(const char* name) const { return m_login->findChild<QPushButton*>(name); }
    QString outcome() const
    {
        const QLabel* label4 = m_login->findChild<QLabel*>("Label4");
        return label4->isVisible() ? label4->text() : QString();
    }

    // Types the name and password and presses Enter in the password box.
    void typeAndEnter(const QString& name, const QString& password)
    {
        QTest::keyClicks(box("Text1"), name);
        QTest::keyClicks(box("Text2"), password);
        QTest::keyClick(box("Text2"), Qt::Key_Return);
        // The attempt runs as the window's job: wait for its end, well past
        // its time-outs, so that an attempt that hangs still ends the test.
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_login.isNull() || !Job::isRunning(m_login); }, 90000));
        settle();
    }

    bool loggedIn() const { return Forms::isLoaded("Form1") && !Forms::isLoaded("Form6"); }

    QStringList auditRows(const QString& user)
    {
        return TestDatabase::onSharedConnection([&user] { return AccessLogRows::of(user); });
    }

    TempRegistry m_reg;
    QPointer<Form6> m_login;
};

TEST_P(LoginDb, NameInAnyCaseAndRightsFromAccountOrGroup)
{
    const struct {
        const char* typed;
        const char* password;
        const char* user;
        QString rights;
    } cases[] = {
        {"HTENUSER", "Secret1", "Htenuser", OwnRights},
        {"hTENGROUP", "Secret2", "Htengroup", GroupRights},
        {"htenorphan", "Secret3", "Htenorphan", OwnRights},
        {"HTEN TWO", "Secret5", "Hten two", OwnRights},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        typeAndEnter(c.typed, c.password);
        ASSERT_TRUE(loggedIn()) << outcome().toStdString();
        EXPECT_EQ(m_session.LoggedInUser, c.user);
        EXPECT_EQ(m_session.AccessRights.text(), c.rights);
        EXPECT_EQ(auditRows(c.user), QStringList{"Logged In"});
        unloadAll();
        m_login = show<Form6>();
    }
}

TEST_P(LoginDb, ThreeFailuresCloseTheWindowRefusalsDoNotCount)
{
    typeAndEnter("Htenuser", "secret1"); // wrong letter case
    EXPECT_EQ(outcome(), Form6::IncorrectDetails);
    EXPECT_TRUE(box("Text2")->text().isEmpty());
    EXPECT_EQ(box("Text1")->text(), "Htenuser");
    box("Text1")->clear();

    typeAndEnter("Selectra", "Secret1"); // an SQL word: refused, not counted
    EXPECT_EQ(outcome(), Form6::NoDatabase);
    EXPECT_TRUE(box("Text2")->text().isEmpty());
    box("Text1")->clear();
    typeAndEnter("Htenuser", "a drop of rain");
    EXPECT_EQ(outcome(), Form6::NoDatabase);
    box("Text1")->clear();

    typeAndEnter("", ""); // an empty name finds no account
    EXPECT_EQ(outcome(), Form6::IncorrectDetails);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    typeAndEnter("Nobody at all", "x");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().at(0).text, Form6::ThreeAttempts);
    EXPECT_EQ(MessageBox::shown().at(0).title, "Incorrect Login");
    EXPECT_EQ(MessageBox::shown().at(0).icon, MessageBox::Icon::Critical);
    EXPECT_TRUE(m_login.isNull());
    EXPECT_TRUE(Forms::loaded().isEmpty());
    EXPECT_EQ(m_lastUnloaded, 1);
    EXPECT_TRUE(auditRows("Htenuser").isEmpty());
}

TEST_P(LoginDb, TwoFailuresThenSuccess)
{
    typeAndEnter("Htenuser", "wrong");
    typeAndEnter("", "wrong again");
    box("Text1")->clear();
    typeAndEnter("htenuser", "Secret1");
    EXPECT_TRUE(loggedIn());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_P(LoginDb, LegacyPasswordLogsInAndIsStoredHashed)
{
    typeAndEnter("htenlegacy", "Old'Secret");
    ASSERT_TRUE(loggedIn()) << outcome().toStdString();
    ASSERT_TRUE(OpenDatabase());
    Recordset rs(DbConnection);
    ASSERT_TRUE(rs.open("SELECT Password FROM tblusers WHERE Username = ?", {*encipherForStorage("Htenlegacy")}));
    EXPECT_TRUE(rs.field("Password").startsWith("$pbkdf2-sha256$"));
    CloseDatabase();

    unloadAll();
    m_login = show<Form6>();
    typeAndEnter("Htenlegacy", "Old'Secret");
    EXPECT_TRUE(loggedIn());
}

TEST_P(LoginDb, UnreachableServerIsRefusedNotCounted)
{
    m_reg.setProductValue("SQLUser", "H10nobody");
    loadDatabaseSettings();
    for (int i = 0; i < 3; ++i)
        typeAndEnter(i == 0 ? "Htenuser" : "", "Secret1");
    EXPECT_EQ(outcome(), Form6::NoDatabase);
    EXPECT_FALSE(m_login.isNull());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

// While an attempt waits on the server (here for the row lock of another
// connection), the window keeps painting its animation, refuses a second
// attempt and its close box; once the server answers it logs in, once.
TEST_P(LoginDb, TheWindowStaysAliveAndRefusesASecondAttemptWhileOneRuns)
{
    ASSERT_TRUE(OpenDatabase());
    QSqlDatabase holder = QSqlDatabase::database(DbConnection);
    ASSERT_TRUE(holder.transaction());
    ASSERT_TRUE(Recordset(DbConnection).execute("UPDATE tblusers SET Email = 'held' WHERE Username = ?", {*encipherForStorage("Htenlegacy")}));

    QTest::keyClicks(box("Text1"), "htenlegacy");
    QTest::keyClicks(box("Text2"), "Old'Secret");
    QTest::keyClick(box("Text2"), Qt::Key_Return);
    ASSERT_TRUE(Job::isRunning(m_login));
    auto* bar = m_login->findChild<QProgressBar*>("ProgressBar1");
    const int first = bar->value();
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() != first; }, 5000)) << "the animation stands still";
    EXPECT_TRUE(Job::isRunning(m_login)) << "the attempt did not wait for the held row";

    EXPECT_FALSE(button("Command4")->isEnabled());
    EXPECT_FALSE(box("Text2")->isEnabled());
    m_login->login(); // a second start, as a click that got through would make
    EXPECT_EQ(m_login->findChildren<Job*>().size(), 1);
    EXPECT_FALSE(m_login->close());
    EXPECT_TRUE(Forms::isLoaded("Form6"));

    holder.rollback();
    CloseDatabase();
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_login.isNull() || !Job::isRunning(m_login); }, 60000));
    settle();
    EXPECT_TRUE(loggedIn()) << outcome().toStdString();
    EXPECT_EQ(auditRows("Htenlegacy"), QStringList{"Logged In"});
}

// The attempt's reads of a table's columns, the account's and its group's,
// after which the driver may send statements of its own to describe them.
// Each such statement, held and then cut, makes the attempt one that could
// not reach the database: the window says so and does not count it, so that
// more than three of them leave it open. Unheld, the account logs in with its
// group's rights. The window's connections pass a relay. On PostgreSQL it
// listens on 127.0.0.1 at a port of its own, which PGPORT names: the limit
// of a held read watches the socket whose peer is the connection's port, so
// the relay's own socket to the server's port is not taken for the window's.
// MariaDB's driver takes no port from the environment, and sends no such
// statement today: the relay listens at the server's port on 127.0.0.2,
// which DBIP names.
TEST_P(LoginDb, AnAttemptWhoseReadIsNotDescribedIsRefusedNotCounted)
{
    const bool postgreSql = GetParam() == "3";
    const auto relay = postgreSql ? std::make_unique<CuttingRelay>(GetParam())
                                  : std::make_unique<CuttingRelay>(GetParam(), "127.0.0.2");
    ASSERT_NE(relay->port(), 0) << "the relay does not listen";
    const ScopedEnv pgPort("PGPORT", postgreSql ? std::optional(QByteArray::number(relay->port())) : std::nullopt);
    const QString server = std::exchange(DBIP, QString(postgreSql ? "127.0.0.1" : "127.0.0.2"));
    const auto restoreServer = qScopeGuard([&server] { DBIP = server; });
    m_login->setTimeouts({2, 3});

    const struct {
        const char* read; // the control run's read of the same table
        const char* user;
        const char* password;
    } reads[] = {
        {"SELECT * FROM tblusers", "Htenuser", "Secret1"},
        {"SELECT * FROM tblusergroups", "Htengroup", "Secret2"},
    };
    const QString control = ConnectionString::forProduct(DBType, DBIP, SQLUser, SQLPass);
    for (const auto& r : reads) {
        for (const QByteArray& statement : OpeningStatements::describingStatements(*relay, r.read, control)) {
            for (const CuttingRelay::Cut cut : {CuttingRelay::Cut::AnswerHeld, CuttingRelay::Cut::BeforeStatement}) {
                SCOPED_TRACE(std::string(r.read) + (cut == CuttingRelay::Cut::AnswerHeld ? ", held: " : ", cut: ")
                             + statement.toStdString());
                relay->arm(cut, statement.toUpper(), 1);
                typeAndEnter(r.user, r.password);
                ASSERT_FALSE(m_login.isNull()) << (loggedIn() ? "logged in" : "the window closed");
                EXPECT_EQ(relay->cuts(), 1);
                EXPECT_EQ(outcome(), Form6::NoDatabase);
                box("Text1")->clear();
            }
        }
    }
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_TRUE(auditRows("Htenuser").isEmpty());
    EXPECT_TRUE(auditRows("Htengroup").isEmpty());

    typeAndEnter("Htengroup", "Secret2");
    ASSERT_TRUE(loggedIn()) << outcome().toStdString();
    EXPECT_EQ(m_session.AccessRights.text(), GroupRights);
    EXPECT_EQ(auditRows("Htengroup"), QStringList{"Logged In"});
}

INSTANTIATE_TEST_SUITE_P(Servers, LoginDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

// The login button follows the other box, before the key takes effect.
class LoginWindow : public ReportsWindowTest { };

TEST_F(LoginWindow, LoginButtonFollowsTheOtherBox)
{
    Form6* login = show<Form6>();
    auto* text1 = login->findChild<QLineEdit*>("Text1");
    auto* text2 = login->findChild<QLineEdit*>("Text2");
    auto* command4 = login->findChild<QPushButton*>("Command4");
    EXPECT_FALSE(command4->isEnabled());
    QTest::keyClick(text1, Qt::Key_A);
    EXPECT_FALSE(command4->isEnabled()); // the password box is still empty
    QTest::keyClick(text2, Qt::Key_B);
    EXPECT_TRUE(command4->isEnabled()); // the first key of the password
    QTest::keyClick(text1, Qt::Key_Return);
    EXPECT_TRUE(Forms::isLoaded("Form6")); // Enter in the name box starts nothing
    EXPECT_FALSE(login->findChild<QLabel*>("Label4")->isVisible());

    text1->clear();
    text2->clear();
    command4->setEnabled(false);
    QTest::keyClick(text2, Qt::Key_C);
    EXPECT_FALSE(command4->isEnabled());
    QTest::keyClick(text1, Qt::Key_D);
    EXPECT_TRUE(command4->isEnabled()); // the first key of the name
    EXPECT_EQ(text2->echoMode(), QLineEdit::Password);
}

} // namespace
