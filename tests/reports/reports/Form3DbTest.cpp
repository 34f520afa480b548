/*
 * Checks, against each test server "1" and "3", that the cover settings window writes a tbllogging
 * row for the logged-in user on Save and Exit and writes none when it is closed without saving.
 * SetUp requires the server for the parameter and points the temporary registry at the shared
 * database. It then closes the connection, so each audit count opens and closes its own. The test
 * compares counts taken before and after each action.
 */
#include "reports/reports/Form3.h"
#include "reports/shell/Form1.h"
#include "shared/Recordset.h"
#include "support/ReportsWindows.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QTest>

using namespace Reports;

// Save and Exit of the cover and backing page settings writes its audit row
// on the real servers.
namespace {

class CoverSettingsWindowDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        CloseDatabase();
    }

    static int auditRows(const QString& user)
    {
        if (!OpenDatabase())
            return -1;
        Recordset rs(DbConnection);
        // The User column is quoted with double quotes on server "3" and with backticks on the
        // other, so the same count query runs on both.
        const QString userColumn = GetParam() == "3" ? "\"User\"" : "`User`";
        rs.open("SELECT COUNT(*) AS n FROM tbllogging WHERE Data = ? AND " + userColumn + " = ?",
                {"Saved Report Covers", user});
        const int n = rs.field("n").toInt();
        CloseDatabase();
        return n;
    }

    TempRegistry m_registry;
};

TEST_P(CoverSettingsWindowDb, SaveAndExitWritesItsAuditRow)
{
    const QString server = DBIP;
    // Showing the main menu changes DBIP, so it is put back afterwards to keep reaching the test
    // server.
    showMainWindow<Form1>(QString(42, '1'))->hide();
    DBIP = server;
    m_session.LoggedInUser = "Coverwriter";
    const int before = auditRows("Coverwriter");
    QWidget* window = show<Form3>();
    window->close(); // closing without saving writes nothing
    settle();
    EXPECT_EQ(auditRows("Coverwriter"), before);

    window = show<Form3>();
    QTest::mouseClick(child(window, "Command4"), Qt::LeftButton);
    settle();
    EXPECT_EQ(auditRows("Coverwriter"), before + 1);
    // The title was never set, and an empty title is saved as one blank.
    EXPECT_EQ(m_registry.productValue("CTitleText"), " ");
}

INSTANTIATE_TEST_SUITE_P(Servers, CoverSettingsWindowDb, ::testing::Values("1", "3"));

} // namespace
