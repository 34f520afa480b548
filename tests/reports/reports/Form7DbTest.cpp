#include "reports/reports/Form7.h"
#include "reports/reports/Form8.h"
#include "reports/shell/Form1.h"
#include "shared/AccessLog.h"
#include "shared/Recordset.h"
#include "shared/SiteTable.h"
#include "support/EventWait.h"
#include "support/ReportsWindows.h"
#include "support/Screenshot.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTest>

// The preset reports window on the real servers: a catalogue report run
// from the window to the viewer, paged and printed; the no-data end.
namespace {

const QString Calls[] = {"tblphonedata", "tblcostcount"};

class PresetReportsWindowDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        for (const QString& table : Calls)
            run("DELETE FROM " + table);
        SiteTable sites(DbConnection);
        const auto rows = sites.readAll();
        ASSERT_TRUE(rows) << sites.lastError().toStdString();
        m_savedSites = *rows;
        run("DELETE FROM tblsite");
        SiteRow seventh;
        seventh.ID = 7;
        seventh.Name = "Seventh";
        ASSERT_TRUE(sites.insert(seventh)) << sites.lastError().toStdString();
        CloseDatabase();
        m_ready = true;
        const QString standard = folder() + "/Reports/Standard/";
        for (const char* name : {"STD_All Calls.ovt", "STD_Extension Calls.ovt"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANE_SOURCE_DIR "/reports/reports/Standard/") + name,
                                    standard + name));
        Form8::setPreview({});
    }

    void TearDown() override
    {
        Form8::setPreview({});
        if (m_ready && OpenDatabase()) {
            run("DELETE FROM tblphonedata");
            run("DELETE FROM tblsite");
            SiteTable sites(DbConnection);
            for (const SiteRow& row : m_savedSites)
                sites.insert(row);
            CloseDatabase();
        }
        ReportsWindowTest::TearDown();
    }

    static void run(const QString& sql, const QVariantList& binds = {})
    {
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.execute(sql, binds)) << sql.toStdString() << ": " << rs.lastError().toStdString();
    }

    static void insertCalls(int count)
    {
        ASSERT_TRUE(OpenDatabase());
        for (int i = 0; i < count; ++i)
            run("INSERT INTO tblphonedata (Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, "
                "Error, Supervision, Speedcall, Forward, Trunk, Account, Site) VALUES (?, ?, '00:01:00', '2001', "
                "'001', '2001', ?, 0, 0, 0, 0, 0, 'T1', '', '007')",
                {QString("%1/03/2024").arg(i % 28 + 1, 2, 10, QChar('0')), "10:00",
                 QString("0113%1").arg(i, 6, 10, QChar('0'))});
        CloseDatabase();
    }

    Form7* openAllCalls()
    {
        const QString server = DBIP;   // the menu is shown as connected elsewhere
        showMainWindow<Form1>("1111111");
        DBIP = server;
        Form7* window = show<Form7>();
        auto* list = child<QListWidget>(window, "List2");
        const auto found = list->findItems("All Calls", Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        if (!found.isEmpty())
            list->setCurrentItem(found.first());
        return window;
    }

    static int reportRuns(const QString& name)
    {
        if (!OpenDatabase())
            return -1;
        Recordset rs(DbConnection);
        rs.open("SELECT COUNT(*) AS n FROM tbllogging WHERE Data = ?", {"Report Run - " + name});
        const int n = rs.field("n").toInt();
        CloseDatabase();
        return n;
    }

    TempRegistry m_registry;
    QList<SiteRow> m_savedSites;
    bool m_ready = false;
};

TEST_P(PresetReportsWindowDb, RunsACatalogueReportToTheViewer)
{
    insertCalls(300);
    Form7* window = openAllCalls();
    EXPECT_EQ(child<QComboBox>(window, "Combo3")->itemText(1), "007");
    EXPECT_EQ(child<QComboBox>(window, "Combo3")->currentText(), "ALL");
    EXPECT_TRUE(child(window, "Combo5")->isEnabled());   // the report offers a time window
    EXPECT_FALSE(child(window, "Text5")->isEnabled());
    saveScreenshot(window, "Form7-report-chosen");

    QTest::mouseClick(child(window, "Command1"), Qt::LeftButton);
    EXPECT_TRUE(child(window, "Frame4")->isVisible());
    EXPECT_FALSE(child(window, "Command4")->isEnabled());   // controls disabled while the job runs
    ASSERT_TRUE(waitUntil([] { return Forms::isLoaded("Form8") && !Forms::isLoaded("Form7"); }, 60000));
    settle();

    auto* viewer = qobject_cast<Form8*>(Forms::find("Form8"));
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(Forms::find("Form1")->isVisible());
    EXPECT_EQ(viewer->pageCount(), 4);   // 300 rows, 75 a page
    EXPECT_EQ(child<QLabel>(viewer, "Label4")->text(), "Page 1 of 4");
    EXPECT_FALSE(child(viewer, "Frame1")->isVisible());
    const QString firstPage = child<QTextBrowser>(viewer, "WebBrowser1")->toPlainText();
    EXPECT_TRUE(firstPage.contains("All Calls For Site"));
    QTest::mouseClick(child(viewer, "Command8"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(viewer, "Label4")->text(), "Page 4 of 4");
    const QString lastPage = child<QTextBrowser>(viewer, "WebBrowser1")->toPlainText();
    EXPECT_TRUE(lastPage.contains("Total Number Of Records: 300"));
    EXPECT_FALSE(lastPage.contains("All Calls For Site"));   // the head only on the first page
    EXPECT_TRUE(lastPage.contains("Extension:"));             // the column header on every page
    QTest::mouseClick(child(viewer, "Command5"), Qt::LeftButton);
    EXPECT_EQ(viewer->currentPage(), 0);
    saveScreenshot(viewer, "Form8-first-page");

    // Print: the preview prints to a PDF, each page footed "Page p of P".
    const QString pdf = folder() + "/report.pdf";
    int previews = 0;
    Form8::setPreview([&](QPrinter& printer, const std::function<void(QPrinter*)>& paint) {
        ++previews;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        paint(&printer);
        return true;
    });
    QTest::mouseClick(child(viewer, "Command1"), Qt::LeftButton);
    EXPECT_EQ(previews, 1);
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(20000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("Page 1 of ")) << printed.left(300).toStdString();

    QTest::mouseClick(child(viewer, "Command4"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(isShown("Form1"));
}

TEST_P(PresetReportsWindowDb, NoDataClosesTheWindowWithItsMessage)
{
    const int before = reportRuns("All Calls");
    Form7* window = openAllCalls();
    QTest::mouseClick(child(window, "Command1"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return !Forms::isLoaded("Form7"); }, 60000));
    settle();
    ASSERT_FALSE(MessageBox::shown().isEmpty());
    const auto message = MessageBox::shown().last();
    EXPECT_TRUE(message.text.startsWith("The report does not contain any data.\r\nIf you have recently installed"));
    EXPECT_EQ(message.title, "Orvane Reports");
    EXPECT_EQ(message.icon, MessageBox::Icon::Exclamation);
    EXPECT_TRUE(isShown("Form1"));
    EXPECT_FALSE(Forms::isLoaded("Form8"));
    EXPECT_EQ(reportRuns("All Calls"), before);   // no audit row
}

INSTANTIATE_TEST_SUITE_P(Servers, PresetReportsWindowDb, ::testing::Values("1", "3"));

} // namespace
