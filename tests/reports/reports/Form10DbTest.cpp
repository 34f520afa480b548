/*
 * Runs the custom report designer, Form10, against real servers, parameterised over servers "1"
 * and "3". SetUp seeds three call rows into tblphonedata and closes the connection. Each test
 * saves a definition, opens the designer from the main window with every right, chooses the report
 * and checks the run's result: the viewer, a CSV handed to a program, an error message or no
 * output. Each test also checks the audit rows in tbllogging. TearDown removes the seeded rows and
 * the audit rows these tests wrote.
 */
#include "reports/reports/Form10.h"
#include "reports/reports/Form8.h"
#include "reports/shell/Form1.h"
#include "shared/Recordset.h"
#include "shared/modReg.h"
#include "support/CustomReportsWindow.h"
#include "support/EventWait.h"
#include "support/Screenshot.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>

using namespace Reports;

// The custom report designer on the real servers: a saved report run to
// the viewer and to a program, no data, no output option, the save's audit
// row.
namespace {

class CustomReportsWindowDb : public CustomReportsWindowTest<ReportsWindowTest>,
                              public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        CustomReportsWindowTest::SetUp();
        // The test goes no further unless the server named by the parameter is available and the
        // shared database opens.
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        run("DELETE FROM tblphonedata");
        // Three rows for extension 0201 that differ by index. For i = 1, the date is "02/03/2024",
        // the duration "00:01:00" and the destination "01130000001".
        for (int i = 0; i < 3; ++i)
            run("INSERT INTO tblphonedata (Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, "
                "Error, Supervision, Speedcall, Forward, Trunk, Account, Site) VALUES (?, '10:00', ?, '0201', '001', "
                "'0201', ?, 0, 0, 0, 0, 0, 'T1', '', '001')",
                {QString("%1/03/2024").arg(i + 1, 2, 10, QChar('0')), QString("00:0%1:00").arg(i),
                 QString("0113000000%1").arg(i)});
        // m_ready is set only when SetUp reaches its end, so TearDown cleans up only after seeding
        // completed.
        CloseDatabase();
        m_ready = true;
    }

    void TearDown() override
    {
        if (m_ready && OpenDatabase()) {
            run("DELETE FROM tblphonedata");
            // The pattern matches audit data such as "Report Run - Window Sales", which every test
            // name here starts with.
            run("DELETE FROM tbllogging WHERE Data LIKE ?", {"Report % - Window %"});
            CloseDatabase();
        }
        CustomReportsWindowTest::TearDown();
    }

    static void run(const QString& sql, const QVariantList& binds = {})
    {
        Recordset rs(DbConnection);
        // An ASSERT inside this void helper ends only the helper, not the calling test.
        ASSERT_TRUE(rs.execute(sql, binds)) << sql.toStdString() << ": " << rs.lastError().toStdString();
    }

    static int auditRows(const QString& data)
    {
        // Returns -1 when the database cannot be opened, so a connection failure is not mistaken
        // for zero rows.
        if (!OpenDatabase())
            return -1;
        Recordset rs(DbConnection);
        rs.open("SELECT COUNT(*) AS n FROM tbllogging WHERE Data = ?", {data});
        const int n = rs.field("n").toInt();
        CloseDatabase();
        return n;
    }

    // The designer shown from the main menu with every right, the report chosen.
    Form10* openReport(const QString& name)
    {
        // showMainWindow changes DBIP, so it is saved first and restored afterwards. This keeps
        // the designer running against the parameter's server.
        const QString server = DBIP; // the menu is shown as connected elsewhere
        showMainWindow<Form1>(QString(42, '1'));
        DBIP = server;
        Form10* window = open(QString(42, '1'));
        choose(window, name);
        return window;
    }

    // Selects the date, duration and destination columns, with a start date of 02/03/2024. Of the
    // seeded rows, only the ones for i = 1 and i = 2 pass the date filter, which is why two
    // records are expected.
    static DesignerValues dated(const QString& extension)
    {
        DesignerValues v;
        v.columns[int(CustomColumn::Date)] = v.columns[int(CustomColumn::Duration)] = true;
        v.columns[int(CustomColumn::DestinationNumber)] = true;
        v.startDate = "02/03/2024";
        v.extension = extension;
        return v;
    }

    TempRegistry m_registry;
    bool m_ready = false;
};

TEST_P(CustomReportsWindowDb, RunsASavedReportToTheViewer)
{
    writeDefinition("Window Sales", dated("201"));
    Form10* window = openReport("Window Sales");
    QTest::mouseClick(child(window, "Command1"), Qt::LeftButton);
    // Frame4 is visible while the run is in progress.
    EXPECT_TRUE(child(window, "Frame4")->isVisible());
    // The run ends by loading the viewer and unloading the designer, and it may take up to 30
    // seconds.
    ASSERT_TRUE(waitUntil([&] { return Forms::isLoaded("Form8") && !Forms::isLoaded("Form10"); }, 30000));
    settle();

    auto* viewer = qobject_cast<Form8*>(Forms::find("Form8"));
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(Forms::find("Form1")->isVisible());
    const QString page = child<QTextBrowser>(viewer, "WebBrowser1")->toPlainText();
    EXPECT_TRUE(page.contains("Window Sales"));
    EXPECT_TRUE(page.contains("01130000002"));
    // 01130000000 is the row dated 01/03/2024, which the start date excludes.
    EXPECT_FALSE(page.contains("01130000000")); // before the start date
    EXPECT_TRUE(page.contains("Total Number Of Records: 2"));
    EXPECT_EQ(auditRows("Report Run - Window Sales"), 1);
    saveScreenshot(viewer, "Form8-custom-report");
    QTest::mouseClick(child(viewer, "Command4"), Qt::LeftButton);
    settle();
    // Command4 closes the viewer, and the main window comes back.
    EXPECT_TRUE(isShown("Form1"));
}

TEST_P(CustomReportsWindowDb, HandsTheCsvToAProgram)
{
    // The text editor stands in for Notepad: it copies what it is given.
    const QString received = folder() + "/received.csv";
    const QString editor = folder() + "/editor.sh";
    QFile script(editor);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script copies its first argument to a .part file and renames it, so the file's existence
    // means the copy is complete.
    script.write(QString("#!/bin/sh\ncp \"$1\" '%1.part' && mv '%1.part' '%1'\n").arg(received).toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    writeProductValue("TextEditor", editor);

    // "0201" is already four characters and needs no padding.
    DesignerValues v = dated("0201");
    v.screen = false;
    v.application = true;
    v.program = "Microsoft Notepad";
    writeDefinition("Window Export", v);
    Form10* window = openReport("Window Export");
    EXPECT_TRUE(child<QRadioButton>(window, "Option3")->isChecked());
    EXPECT_EQ(child<QComboBox>(window, "Combo2")->currentText(), "Microsoft Notepad");
    QTest::mouseClick(child(window, "Command1"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !Forms::isLoaded("Form10"); }, 30000));
    settle();
    EXPECT_TRUE(isShown("Form1"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(received); }, 10000));
    QFile csv(received);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray text = csv.readAll();
    EXPECT_TRUE(text.startsWith("Orvane Reports - Window Export\r\n"));
    // The CSV uses CRLF line ends and a comma after each field, the header row included.
    EXPECT_TRUE(text.contains("\r\nDate:,Duration:,Destination:,\r\n02/03/2024,00:01:00,01130000001,\r\n"));
    EXPECT_TRUE(text.endsWith("\r\n\r\nTotal Number Of Records: 2\r\n"));
    EXPECT_EQ(auditRows("Report Run - Window Export"), 1);
}

TEST_P(CustomReportsWindowDb, NoRecordsKeepsTheDesignerOpen)
{
    // No seeded row has extension 5555. The run therefore shows a critical message, keeps the
    // designer open and writes no audit row.
    writeDefinition("Window Nothing", dated("5555"));
    Form10* window = openReport("Window Nothing");
    QTest::mouseClick(child(window, "Command1"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !MessageBox::shown().isEmpty(); }, 30000));
    settle();
    const auto message = MessageBox::shown().last();
    EXPECT_EQ(message.text, "No data matches your query!");
    EXPECT_EQ(message.title, "Orvane Reports");
    EXPECT_EQ(message.icon, MessageBox::Icon::Critical);
    EXPECT_TRUE(isShown("Form10"));
    EXPECT_FALSE(child(window, "Frame4")->isVisible());
    EXPECT_TRUE(child(window, "Command1")->isEnabled());
    EXPECT_FALSE(Forms::isLoaded("Form8"));
    EXPECT_EQ(auditRows("Report Run - Window Nothing"), 0);
}

TEST_P(CustomReportsWindowDb, NoOutputOptionLeavesTheReportInItsFile)
{
    DesignerValues v = dated("0201");
    // With screen off and no other destination, the loaded definition selects no output option.
    v.screen = false; // a definition with no destination selects none
    writeDefinition("Window Nowhere", v);
    Form10* window = openReport("Window Nowhere");
    EXPECT_FALSE(child<QRadioButton>(window, "Option1")->isChecked());
    QTest::mouseClick(child(window, "Command1"), Qt::LeftButton);
    // Command4 being enabled again is the sign that the job has ended, since no window or message
    // follows.
    ASSERT_TRUE(waitUntil([&] { return child(window, "Command4")->isEnabled(); }, 30000)); // the job has ended
    settle();
    EXPECT_TRUE(isShown("Form10"));
    EXPECT_FALSE(child(window, "Frame4")->isVisible());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_FALSE(Forms::isLoaded("Form8"));
    EXPECT_EQ(auditRows("Report Run - Window Nowhere"), 1);
}

TEST_P(CustomReportsWindowDb, SaveWritesTheAuditRow)
{
    Form10* window = openReport("<Create New Report>");
    // Quotes of both kinds in the name must go into the audit row and the file name unchanged.
    const QString name = "Window \"Quoted\" 'Name'";
    child<QLineEdit>(window, "Text6")->setText(name);
    QTest::mouseClick(child(window, "Command7"), Qt::LeftButton);
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].text, "Report Saved!");
    EXPECT_EQ(auditRows("Report Created - " + name), 1);
    EXPECT_TRUE(QFile::exists(reportsFolder() + "/CST_" + name + ".ovt"));
}

// Runs every test once against each of the two servers.
INSTANTIATE_TEST_SUITE_P(Servers, CustomReportsWindowDb, ::testing::Values("1", "3"));

} // namespace
