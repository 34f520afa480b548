/*
 * Drives the scheduled reports window against each test server, opening it from the options window
 * through Command44, saving one new task and reading back the access-log rows written under the
 * marker user. SetUp writes one report definition into a scratch installation, clears any marker
 * rows and leaves the database closed. logRows opens the database for each read and closes it
 * again. The test checks for exactly one "Saved Scheduled Reports" row after a good save, no new
 * row after a save that fails its checks, and that Command1 unloads the window and shows the
 * options window again.
 */
#include "reports/options/Form2.h"
#include "reports/scheduled/Form16.h"
#include "shared/Recordset.h"
#include "support/ReportsWindows.h"
#include "support/ScratchInstallation.h"
#include "support/TestDatabase.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Reports;

// The scheduled reports window on the real servers: opened from the options
// window, a saved task leaves one access-log row, and closing brings the
// options window back.
namespace {

// The logged-in user is set to this text, so the test's own tbllogging rows can be found and
// deleted by the user column alone.
const QString Marker = QStringLiteral("H25 schedule marker");

class ScheduleWindowDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        m_installation = std::make_unique<ScratchInstallation>();
        ASSERT_TRUE(QDir(m_installation->reportsFolder()).mkpath("Reports/Scheduled"));
        // Site=True makes the one listed report filter by site, which is why the test fills Text7
        // with "ALL" before saving.
        QFile definition(QDir(m_installation->reportsFolder()).filePath("Reports/Standard/STD_All Calls.ovt"));
        ASSERT_TRUE(definition.open(QIODevice::WriteOnly));
        definition.write("[Options]\r\nSite=True\r\n");
        definition.close();
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        // Rows left by an earlier failed run are removed first, so the log check counts only this
        // run's rows.
        removeRows();
        CloseDatabase();
        m_session.LoggedInUser = Marker;
        // Every one of the 42 positions is '1', so the scheduled reports right is among those
        // granted.
        m_session.AccessRights = Rights(QString(42, '1'));
    }

    void TearDown() override
    {
        unloadAll();
        // Rows are removed only when the database opens, so a failed open leaves them for the next
        // SetUp to clear.
        if (OpenDatabase()) {
            removeRows();
            CloseDatabase();
        }
        ReportsWindowTest::TearDown();
        m_installation.reset();
    }

    // Server type "3" gets the double-quoted column name and every other type gets backticks.
    static QString userColumn() { return GetParam() == "3" ? "\"User\"" : "`User`"; }
    static void removeRows()
    {
        Recordset(DbConnection).execute("DELETE FROM tbllogging WHERE " + userColumn() + " = ?", {Marker});
    }
    static QStringList logRows()
    {
        QStringList rows;
        if (!OpenDatabase())
            return {"<no database>"};
        Recordset rs(DbConnection);
        rs.open("SELECT Data FROM tbllogging WHERE " + userColumn() + " = ?", {Marker});
        for (; !rs.eof(); rs.moveNext())
            rows << rs.field("Data");
        CloseDatabase();
        return rows;
    }

    TempRegistry m_registry;
    std::unique_ptr<ScratchInstallation> m_installation;
};

TEST_P(ScheduleWindowDb, ASavedTaskIsLoggedOnce)
{
    auto* options = show<Form2>();
    settle();
    ASSERT_TRUE(clickOpens(options, "Command44", "Form16"));
    auto* window = Forms::loadedForm<Form16>();
    QTest::mouseClick(child<QPushButton>(window, "Command4"), Qt::LeftButton);
    child<QLineEdit>(window, "Text2")->setText("Daily calls");
    auto* reports = child<QListWidget>(window, "List2");
    reports->setCurrentItem(reports->item(0));
    child<QLineEdit>(window, "Text7")->setText("ALL");
    child<QRadioButton>(window, "Option4")->setChecked(true);
    // The record of shown message boxes is emptied here, so the next check sees only boxes raised
    // by this save.
    MessageBox::clearScript();
    QTest::mouseClick(child<QPushButton>(window, "Command2"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << MessageBox::shown().value(0).text.toStdString();
    EXPECT_EQ(logRows(), QStringList{"Saved Scheduled Reports"});
    EXPECT_TRUE(Tasks::exists("ORVANE_Daily calls"));

    // A failed check writes no row.
    QTest::mouseClick(child<QPushButton>(window, "Command4"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(window, "Command2"), Qt::LeftButton);
    EXPECT_EQ(logRows(), QStringList{"Saved Scheduled Reports"});

    QTest::mouseClick(child<QPushButton>(window, "Command1"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(Forms::isLoaded("Form16"));
    EXPECT_TRUE(isShown("Form2"));
}

INSTANTIATE_TEST_SUITE_P(Servers, ScheduleWindowDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             return TestDatabase::serverName(info.param).toStdString();
                         });

} // namespace
