/*
 * Runs the main menu's Exit and Logout buttons against each server type in
 * TestDatabase::ServerTypes. It checks three things: the access-log rows written for one test
 * user, which windows stay loaded, and whether Temp.dat in the test folder survives. SetUp opens
 * the shared database only to clear that user's rows, then closes it and logs the session in with
 * six granted rights. TearDown reopens the database and clears the rows again, so every test
 * starts and ends with no rows for the user.
 */
#include "reports/options/Form2.h"
#include "reports/reports/Form8.h"
#include "reports/shell/Form1.h"
#include "reports/shell/Form6.h"
#include "shared/Recordset.h"
#include "support/AccessLogRows.h"
#include "support/ReportsWindows.h"
#include "support/TestDatabase.h"

#include <QPushButton>
#include <QTest>

using namespace Reports;

// Logout and Exit of the main menu write their audit row and close the
// windows they name.
namespace {

// Every row the fixture reads or removes is selected by this user name.
const QString User = QStringLiteral("Hten menu");

class MainMenuDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        // Clears rows left by an earlier run; the database is then closed again, so the windows
        // start without the fixture's connection open.
        removeRows();
        CloseDatabase();
        m_session.LoggedInUser = User;
        m_session.AccessRights = Rights("111111");
    }

    void TearDown() override
    {
        // Clears the rows only if the database can still be opened; a failed open skips the
        // cleanup instead of failing teardown.
        if (OpenDatabase())
            removeRows();
        ReportsWindowTest::TearDown();
    }

    void removeRows() { AccessLogRows::remove(User); }

    QStringList auditRows()
    {
        return TestDatabase::onSharedConnection([] { return AccessLogRows::of(User); });
    }

    QFile tempDat() const { return QFile(QDir(folder()).filePath("Temp.dat")); }

    TempRegistry m_reg;
};

TEST_P(MainMenuDb, ExitWritesLoggedOutAndEndsTheProgram)
{
    // Both exit buttons are checked in one test. Each pass clears the rows and recreates Temp.dat
    // first, so the second pass never sees the first pass's Logged Out row.
    for (const char* exitButton : {"Command8", "Command1"}) {
        SCOPED_TRACE(exitButton);
        ASSERT_TRUE(OpenDatabase());
        removeRows();
        CloseDatabase();
        // Creates an empty Temp.dat, which Exit is expected to delete, while Logout and the close
        // box leave it.
        QFile temp(QDir(folder()).filePath("Temp.dat"));
        ASSERT_TRUE(temp.open(QIODevice::WriteOnly));
        temp.close();
        Form1* menu = show<Form1>();
        // The options window left loaded and hidden must not bring the menu back.
        loadWindow<Form2>(m_session);
        // Reset before the click, so the value checked below comes from this exit alone.
        m_lastUnloaded = 0;
        menu->findChild<QPushButton*>(exitButton)->click();
        settle();
        // Exactly one row, so Exit writes a single Logged Out entry for the user.
        EXPECT_EQ(auditRows(), QStringList{"Logged Out"});
        EXPECT_TRUE(Forms::loaded().isEmpty()) << Forms::loaded().join(",").toStdString();
        EXPECT_FALSE(temp.exists());
        EXPECT_EQ(m_lastUnloaded, 1);
    }
}

TEST_P(MainMenuDb, LogoutWritesLoggedOutAndShowsAFreshLogin)
{
    QFile temp(QDir(folder()).filePath("Temp.dat"));
    ASSERT_TRUE(temp.open(QIODevice::WriteOnly));
    temp.close();
    Form1* menu = show<Form1>();
    // A loaded report viewer must be unloaded by Logout, leaving only the fresh login window
    // Form6.
    loadWindow<Form8>(m_session);
    QTest::mouseClick(menu->findChild<QPushButton*>("Command9"), Qt::LeftButton);
    settle();
    EXPECT_EQ(auditRows(), QStringList{"Logged Out"});
    EXPECT_EQ(Forms::loaded(), QStringList{"Form6"});
    EXPECT_TRUE(Forms::find("Form6")->isVisible());
    // Logout, unlike Exit, keeps Temp.dat and leaves the session's user name as it was.
    EXPECT_TRUE(temp.exists());
    EXPECT_EQ(m_session.LoggedInUser, User);
}

TEST_P(MainMenuDb, ExitWithoutADatabaseStillCloses)
{
    // Changes the SQL user in the stored settings before they are loaded, and Exit is still
    // expected to unload every window.
    m_reg.setProductValue("SQLUser", "H10nobody");
    loadDatabaseSettings();
    Form1* menu = show<Form1>();
    menu->findChild<QPushButton*>("Command8")->click();
    settle();
    EXPECT_TRUE(Forms::loaded().isEmpty());
}

// Runs each test once per server type, naming each instance by TestDatabase::serverName.
INSTANTIATE_TEST_SUITE_P(Servers, MainMenuDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
