/*
 * Runs the preset reports window against each test server. SetUp empties tblphonedata and reduces
 * tblsite to one site, ID 7, named Seventh, and TearDown restores both from the rows saved in
 * SetUp. Helpers insert calls in batches, choose the All Calls report in a window opened over the
 * main menu, pick an output and run it, waiting until the job ends. The tests cover the viewer
 * with paging and print preview, printing on a held worker with cancel, print-server queues,
 * program entries started through stubs on PATH, and runs that end with a message. A subclass
 * sends connections through a relay that holds one answer, to test the time limits.
 */
#include "reports/reports/Form7.h"
#include "reports/reports/Form8.h"
#include "reports/reports/PresetReportsChoices.h"
#include "reports/reports/ReportHandOff.h"
#include "reports/reports/ReportPrintPreview.h"
#include "reports/reports/ReportPrinter.h"
#include "reports/shell/Form1.h"
#include "platform/Registry.h"
#include "shared/AccessLog.h"
#include "shared/Recordset.h"
#include "shared/SiteTable.h"
#include "support/EventWait.h"
#include "support/HeldThread.h"
#include "support/PrintServer.h"
#include "support/OpeningStatements.h"
#include "support/PrintedPdf.h"
#include "support/RelayedWindows.h"
#include "support/ReportsWindows.h"
#include "support/ScopedEnv.h"
#include "support/Screenshot.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

using namespace Reports;

// The preset reports window on the real servers: a catalogue report run
// from the window to the viewer, paged, printed and closed; to a printer
// that is gone; to each program entry; and the runs that end with a
// message (no data, no definition, a program that is not there).
namespace {

// The option the spreadsheet entries must pass before the CSV path; it is compared as a whole
// string, not parsed.
const QString CalcOptions = "--infilter=Text - txt - csv (StarCalc):44,34,1,1";

class PresetReportsWindowDb : public ReportsWindowTest, public ::testing::WithParamInterface<QString> {
protected:
    void SetUp() override
    {
        ReportsWindowTest::SetUp();
        ASSERT_TRUE(m_runtime.isValid());
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        run("DELETE FROM tblphonedata");
        SiteTable sites(DbConnection);
        const auto rows = sites.readAll();
        ASSERT_TRUE(rows) << sites.lastError().toStdString();
        // The existing sites are kept in m_savedSites before tblsite is emptied, so TearDown can
        // insert them back.
        m_savedSites = *rows;
        run("DELETE FROM tblsite");
        SiteRow seventh;
        seventh.ID = 7;
        seventh.Name = "Seventh";
        // The single site with ID 7 is the one the tests expect the site list to show as "007",
        // after "ALL".
        ASSERT_TRUE(sites.insert(seventh)) << sites.lastError().toStdString();
        CloseDatabase();
        // m_ready marks that the tables have been changed, so TearDown restores them only when
        // SetUp got this far and leaves them alone otherwise.
        m_ready = true;
        const QString standard = folder() + "/Reports/Standard/";
        // The two definitions are copied from the source tree into the test folder's
        // Reports/Standard, the path the missing-definition message later names.
        for (const char* name : {"STD_All Calls.ovt", "STD_Extension Calls.ovt"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANE_SOURCE_DIR "/reports/reports/Standard/") + name,
                                    standard + name));
    }

    void TearDown() override
    {
        // The printer choice and lookup set by some tests are cleared, so the next test starts
        // without them.
        ReportPrintPreview::setPrinterChoice({});
        ReportHandOff::setPrinterLookup({});
        // If the database cannot be opened here, the tables are left as the test left them.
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

    // ASSERT_TRUE in this void helper returns only from run(), not from the calling test; the
    // failure still marks the test as failed.
    static void run(const QString& sql, const QVariantList& binds = {})
    {
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.execute(sql, binds)) << sql.toStdString() << ": " << rs.lastError().toStdString();
    }

    // Calls of extension 2001 at site 007, numbers 0113000000, 0113000001 ...
    static void insertCalls(int count)
    {
        ASSERT_TRUE(OpenDatabase());
        // Rows are sent in batches of at most 100 per INSERT, each batch with its own binds: 300
        // calls make three statements of 100, while 28 calls make one statement of 28.
        for (int first = 0; first < count; first += 100) {
            QStringList rows;
            QVariantList binds;
            for (int i = first; i < std::min(count, first + 100); ++i) {
                rows << "(?, '10:00', '00:01:00', '2001', '001', '2001', ?, 0, 0, 0, 0, 0, 'T1', '', '007')";
                // Call i falls on day i % 28 + 1 of the month and gets destination number 0113
                // followed by i padded to six digits; i = 29 gives day 2 and 0113000029, so 28
                // calls cover each day once.
                binds << QString("%1/03/2024").arg(i % 28 + 1, 2, 10, QChar('0'))
                      << QString("0113%1").arg(i, 6, 10, QChar('0'));
            }
            run("INSERT INTO tblphonedata (Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Internal, "
                "Error, Supervision, Speedcall, Forward, Trunk, Account, Site) VALUES "
                    + rows.join(", "),
                binds);
        }
        CloseDatabase();
    }

    // The window over the main menu, with the "All Calls" report chosen.
    Form7* openAllCalls()
    {
        const QString server = DBIP; // the menu is shown as connected elsewhere
        showMainWindow<Form1>(QString(42, '1'));
        DBIP = server;
        Form7* window = showActive<Form7>();
        auto* list = child<QListWidget>(window, "List2");
        // Exactly one All Calls entry is expected; if none is found, no report is chosen and the
        // caller goes on with the window as it is.
        const auto found = list->findItems("All Calls", Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        if (!found.isEmpty())
            clickEntry(list, found.first());
        return window;
    }
    static void chooseOutput(Form7* window, const char* option, const char* list, const QString& entry)
    {
        // Clicks the output radio button, then makes the entry current, adding it first when the
        // combo box does not list it, as happens for a printer name that is not installed.
        QTest::mouseClick(child(window, option), Qt::LeftButton, {}, QPoint(4, 4));
        auto* box = child<QComboBox>(window, list);
        if (box->findText(entry) < 0)
            box->addItem(entry);
        box->setCurrentText(entry);
    }
    // Runs the report and waits until the run has ended one way or another.
    static void runReport(Form7* window)
    {
        // The QPointer becomes null if the window is deleted when the run ends, so the wait stops
        // on either a closed window or a finished job without touching a deleted object.
        const QPointer<QWidget> guard(window);
        QTest::mouseClick(child(window, "Command1"), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&guard] { return !guard || !Job::isRunning(guard); }, 60000));
        settle();
    }

    static int auditRows(const QString& data)
    {
        if (!OpenDatabase())
            return -1;
        Recordset rs(DbConnection);
        rs.open("SELECT COUNT(*) AS n FROM tbllogging WHERE Data = ?", {data});
        const int n = rs.field("n").toInt();
        CloseDatabase();
        return n;
    }
    // The report files of this test's runs.
    QStringList workFiles(const QString& name) const
    {
        QStringList files;
        // Searches the whole runtime folder, subfolders included, for files matching the pattern,
        // such as rpt.tmp or print-*.
        QDirIterator it(m_runtime.path(), {name}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }
    static QString lastMessage()
    {
        const auto shown = MessageBox::shown();
        // Returns an empty string when no message was shown, so failure output can always print
        // it.
        return shown.isEmpty() ? QString() : shown.last().text;
    }

    TempRegistry m_registry;
    QTemporaryDir m_runtime;
    // XDG_RUNTIME_DIR points at m_runtime for the test's lifetime, so the report's work files land
    // in a folder this test owns and workFiles() can find them.
    ScopedEnv m_runtimeEnv{"XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path())};
    QList<SiteRow> m_savedSites;
    bool m_ready = false;
};

TEST_P(PresetReportsWindowDb, RunsACatalogueReportToTheViewer)
{
    insertCalls(300);
    // Audit counts are compared with the count taken before, so rows from other runs on the shared
    // server do not matter.
    const int runs = auditRows("Report Run - All Calls");
    Form7* window = openAllCalls();
    EXPECT_EQ(child<QComboBox>(window, "Combo3")->itemText(1), "007");
    EXPECT_EQ(child<QComboBox>(window, "Combo3")->currentText(), "ALL");
    EXPECT_TRUE(child(window, "Combo5")->isEnabled()); // the report offers a time window
    EXPECT_FALSE(child(window, "Text5")->isEnabled());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    saveScreenshot(window, "Form7-report-chosen");

    QTest::mouseClick(child(window, "Command1"), Qt::LeftButton);
    // These checks run right after the click, while the job is still running.
    EXPECT_TRUE(child(window, "Frame4")->isVisible());
    EXPECT_FALSE(child(window, "Command4")->isEnabled()); // controls disabled while the job runs
    EXPECT_FALSE(child(window, "List2")->isEnabled());
    EXPECT_FALSE(window->close()); // and the close box refused
    saveScreenshot(window, "Form7-running");
    // The wait needs both conditions: the viewer loaded and the report window unloaded.
    ASSERT_TRUE(waitUntil([] { return Forms::isLoaded("Form8") && !Forms::isLoaded("Form7"); }, 60000));
    settle();

    auto* viewer = qobject_cast<Form8*>(Forms::find("Form8"));
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(waitUntil([&] { return viewer->indexed(); }, 60000)); // the pages past the first two
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(Forms::find("Form1")->isVisible());
    EXPECT_EQ(auditRows("Report Run - All Calls"), runs + 1);
    EXPECT_EQ(viewer->pageCount(), 4); // 300 rows, 75 a page
    EXPECT_EQ(child<QLabel>(viewer, "Label4")->text(), "Page 1 of 4");
    EXPECT_FALSE(child(viewer, "Frame1")->isVisible());
    const QString firstPage = child<QTextBrowser>(viewer, "WebBrowser1")->toPlainText();
    EXPECT_TRUE(firstPage.contains("All Calls For Site"));

    // Each call once over the four pages.
    QStringList numbers;
    static const QRegularExpression number("0113\\d{6}");
    // Reads each of the four pages, clicking Command7 after each read to move on; 300 matches with
    // no duplicates show that every call appears exactly once.
    for (int page = 0; page < 4; ++page) {
        const QString text = child<QTextBrowser>(viewer, "WebBrowser1")->toPlainText();
        for (auto it = number.globalMatch(text); it.hasNext();)
            numbers << it.next().captured();
        QTest::mouseClick(child(viewer, "Command7"), Qt::LeftButton);
    }
    EXPECT_EQ(numbers.size(), 300);
    numbers.removeDuplicates();
    EXPECT_EQ(numbers.size(), 300);

    // Command8 jumps to the last page, and Command5 later goes back to the first page, index 0.
    QTest::mouseClick(child(viewer, "Command8"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(viewer, "Label4")->text(), "Page 4 of 4");
    const QString lastPage = child<QTextBrowser>(viewer, "WebBrowser1")->toPlainText();
    EXPECT_TRUE(lastPage.contains("Total Number Of Records: 300"));
    EXPECT_FALSE(lastPage.contains("All Calls For Site")); // the head only on the first page
    EXPECT_TRUE(lastPage.contains("Extension:"));          // the column header on every page
    QTest::mouseClick(child(viewer, "Command5"), Qt::LeftButton);
    EXPECT_EQ(viewer->currentPage(), 0);
    saveScreenshot(viewer, "Form8-first-page");

    // A preview closed without printing writes no "Report Printed"; a print does.
    const int printed = auditRows("Report Printed");
    const QString pdf = folder() + "/report.pdf";
    // Printing from the preview goes to a PDF in the test folder; returning true accepts the
    // printer choice.
    ReportPrintPreview::setPrinterChoice([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    // The preview is looked up each time because it is a child of the viewer that goes away once
    // it closes.
    const auto preview = [viewer] { return viewer->findChild<ReportPrintPreview*>(); };
    QTest::mouseClick(child(viewer, "Command1"), Qt::LeftButton);
    ASSERT_TRUE(preview());
    QTest::mouseClick(child(preview(), "CancelButton"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(preview());
    EXPECT_EQ(auditRows("Report Printed"), printed);
    QTest::mouseClick(child(viewer, "Command1"), Qt::LeftButton);
    QTest::mouseClick(child(preview(), "PrintButton"), Qt::LeftButton);
    // The print runs as a job of the preview, and the preview is gone once the job ends.
    ASSERT_TRUE(waitUntil([&] { return !Job::isRunning(preview()); }, 60000));
    settle();
    EXPECT_FALSE(preview());
    EXPECT_EQ(auditRows("Report Printed"), printed + 1);
    const QStringList pages = PrintedPdf::pages(pdf);
    // There must be at least two pages, and PrintedPdf checks the footer on each.
    EXPECT_GE(pages.size(), 2);
    PrintedPdf::expectFooters(pages);

    // Closing: the main menu again, the report file gone.
    EXPECT_EQ(workFiles("rpt.tmp").size(), 1);
    // Command4 closes the viewer, which brings the main menu back and deletes the rpt.tmp found
    // just before.
    QTest::mouseClick(child(viewer, "Command4"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(isShown("Form1"));
    EXPECT_TRUE(workFiles("rpt.tmp").isEmpty());
}

// The date window comes from the date boxes, ticked or not: a user who
// unticks "Start Date" and "End Date" still gets the dates the boxes show.
TEST_P(PresetReportsWindowDb, TheDateWindowComesFromTheDateBoxesAlone)
{
    insertCalls(28); // one call a day, 1 to 28 March
    Form7* window = openAllCalls();
    // Each date is typed and then its tick box is clicked off; the run must still use the typed
    // dates, so only days 10 to 12 of the 28 calls are reported.
    for (const auto& [box, tick, date] : {std::tuple{"Text3", "Check1", "10/03/2024"},
                                          std::tuple{"Text4", "Check2", "12/03/2024"}}) {
        QTest::keyClicks(child(window, box), date);
        auto* check = child<QCheckBox>(window, tick);
        ASSERT_TRUE(check->isChecked());
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
        ASSERT_FALSE(check->isChecked()) << tick;
    }
    QTest::mouseClick(child(window, "Command1"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return Forms::isLoaded("Form8") && !Forms::isLoaded("Form7"); }, 60000))
        << lastMessage().toStdString();
    settle();
    const QString page = child<QTextBrowser>(Forms::find("Form8"), "WebBrowser1")->toPlainText();
    EXPECT_TRUE(page.contains("Total Number Of Records: 3")) << page.right(200).toStdString();
    for (const char* day : {"10/03/2024", "11/03/2024", "12/03/2024"})
        EXPECT_TRUE(page.contains(day)) << day;
    for (const char* day : {"09/03/2024", "13/03/2024"})
        EXPECT_FALSE(page.contains(day)) << day;
}

TEST_P(PresetReportsWindowDb, NoDataClosesTheWindowWithItsMessage)
{
    const int runs = auditRows("Report Run - All Calls");
    Form7* window = openAllCalls();
    // No calls were inserted, so the run finds no data.
    runReport(window);
    EXPECT_FALSE(Forms::isLoaded("Form7"));
    ASSERT_FALSE(MessageBox::shown().isEmpty());
    const auto message = MessageBox::shown().last();
    EXPECT_EQ(message.text, "The report does not contain any data.\r\nIf you have recently installed Orvane, please "
                            "wait 24 hours before the Processor has run. Otherwise check that you have entered your "
                            "filter options correctly.");
    EXPECT_EQ(message.title, "Orvane Reports");
    EXPECT_EQ(message.icon, MessageBox::Icon::Exclamation);
    EXPECT_TRUE(isShown("Form1"));
    EXPECT_FALSE(Forms::isLoaded("Form8"));
    EXPECT_EQ(auditRows("Report Run - All Calls"), runs); // no audit row
}

TEST_P(PresetReportsWindowDb, AMissingDefinitionIsReported)
{
    insertCalls(3);
    const int runs = auditRows("Report Run - All Calls");
    Form7* window = openAllCalls();
    const QString definition = folder() + "/Reports/Standard/STD_All Calls.ovt";
    // The definition is removed after the window has opened and the report has been chosen, so the
    // error comes from the run itself.
    ASSERT_TRUE(QFile::remove(definition));
    runReport(window);
    EXPECT_EQ(lastMessage(), "The report definition could not be found: " + definition);
    EXPECT_EQ(MessageBox::shown().last().title, "Orvane Reports");
    // The window stays, its wait panel is hidden, and no audit row is added.
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(child(window, "Frame4")->isVisible());
    EXPECT_EQ(auditRows("Report Run - All Calls"), runs);
}

// "To Printer" prints on a worker after the run. Held after its first page,
// the window answers: its wait panel shows how far the print is and its
// Cancel stops the print, leaving no file and the window as it was.
// Released, the file holds every call once, in the report's order, each page
// with its footer, and the window goes.
TEST_P(PresetReportsWindowDb, ToPrinterPrintsOnAWorkerThatCanBeCancelled)
{
    insertCalls(300);
    const QString pdf = folder() + "/printer.pdf";
    // The lookup sends every print to a PDF in the test folder and reports only "File Printer" as
    // found.
    ReportHandOff::setPrinterLookup([pdf](const QString& wanted, QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return wanted == "File Printer";
    });
    static const QRegularExpression number("(0113\\d{6})");
    Form7* window = openAllCalls();
    chooseOutput(window, "Option2", "Combo1", "File Printer");
    // The same window runs the report twice: first cancelled, which must leave the window usable,
    // then printed, after which it closes.
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "printed");
        // Holds the print worker after its first page until release().
        HeldThread held(ReportPrinter::setPagePace);
        QTest::mouseClick(child(window, "Command1"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return held.reached(); }, 60000)) << lastMessage().toStdString();
        settle();
        EXPECT_TRUE(child<QLabel>(window, "Label8")->text().startsWith("Printing page 1 of "))
            << child<QLabel>(window, "Label8")->text().toStdString();
        EXPECT_TRUE(child(window, "CancelPrint")->isVisible());
        EXPECT_FALSE(child(window, "Command1")->isEnabled());
        saveScreenshot(window, "Form7-printing");
        // While the worker is held, the report file already holds all 300 calls; their order is
        // kept for comparison with the printed PDF.
        const QStringList files = workFiles("rpt.tmp");
        ASSERT_EQ(files.size(), 1);
        QFile report(files.first());
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QStringList inReport = PrintedPdf::matches({QString::fromLatin1(report.readAll())}, number);
        ASSERT_EQ(inReport.size(), 300);

        if (cancel) {
            // Cancel is clicked before release, so the worker meets the cancel as soon as it goes
            // on.
            QTest::mouseClick(child(window, "CancelPrint"), Qt::LeftButton);
            held.release();
            ASSERT_TRUE(waitUntil([&] { return !Job::isRunning(window); }, 60000));
            settle();
            EXPECT_TRUE(window->isVisible());
            EXPECT_FALSE(child(window, "Frame4")->isVisible());
            EXPECT_TRUE(child(window, "Command1")->isEnabled());
            EXPECT_FALSE(QFile::exists(pdf));
            continue;
        }
        held.release();
        ASSERT_TRUE(waitUntil([] { return !Forms::isLoaded("Form7"); }, 60000)) << lastMessage().toStdString();
        const QStringList pages = PrintedPdf::pages(pdf);
        EXPECT_GE(pages.size(), 2);
        PrintedPdf::expectFooters(pages);
        // The same calls, in the same order, as the report file, and the report file is gone after
        // printing.
        EXPECT_EQ(PrintedPdf::matches(pages, number), inReport);
        EXPECT_FALSE(QFile::exists(files.first()));
    }
}

// "To Printer" to a queue of a print server: held after its second page
// and cancelled, the queue gets no job and the window stays; printed, one
// job holding every call once, and the window goes; a queue that refuses
// the job is said with the server's reason, the window staying. The report
// file goes either way.
TEST_P(PresetReportsWindowDb, ToPrinterHandsTheQueueOnlyAWholePrint)
{
    // The shared print server must have started; otherwise its log is printed.
    PrintServer& server = PrintServer::shared();
    ASSERT_TRUE(server.started()) << server.log().toStdString();
    insertCalls(500);
    static const QRegularExpression number("(0113\\d{6})");
    enum class Ending {
        Cancelled,
        Printed,
        Refused
    };
    for (const auto& [queue, ending] : {std::pair{PrintServer::Queue, Ending::Cancelled},
                                        {PrintServer::Queue, Ending::Printed},
                                        {PrintServer::RefusingQueue, Ending::Refused}}) {
        SCOPED_TRACE(int(ending));
        const int jobs = server.jobCount();
        // The job and kept-file counts are read before each case, because the server is shared by
        // all cases and earlier runs.
        const int kept = server.keptFiles().size();
        Form7* window = openAllCalls();
        chooseOutput(window, "Option2", "Combo1", queue);
        {
            // The hold falls after the second page and covers only this block; in the cancel case,
            // Cancel is clicked while the worker is still held.
            HeldThread held(ReportPrinter::setPagePace, 2);
            QTest::mouseClick(child(window, "Command1"), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return held.reached(); }, 60000)) << lastMessage().toStdString();
            settle();
            EXPECT_TRUE(child<QLabel>(window, "Label8")->text().startsWith("Printing page "));
            if (ending == Ending::Cancelled)
                QTest::mouseClick(child(window, "CancelPrint"), Qt::LeftButton);
        }
        // Waits until the window is gone or its job has ended, because a cancelled or refused
        // print leaves the window loaded.
        ASSERT_TRUE(waitUntil([] { return !Forms::isLoaded("Form7") || !Job::isRunning(Forms::find("Form7")); },
                              60000));
        settle();
        // In every case, including a refusal, both the report file and the print files must be
        // gone.
        EXPECT_TRUE(workFiles("rpt.tmp").isEmpty());
        EXPECT_TRUE(workFiles("print-*").isEmpty());
        const bool printed = ending == Ending::Printed;
        EXPECT_EQ(Forms::isLoaded("Form7"), !printed);
        EXPECT_EQ(server.jobCount(), jobs + (printed ? 1 : 0));
        const QStringList files = server.keptFiles();
        ASSERT_EQ(files.size(), kept + (printed ? 1 : 0));
        if (ending == Ending::Refused)
            EXPECT_EQ(lastMessage(), QString("The report could not be printed: the printer %1 did not take the job: "
                                             "Destination \"%1\" is not accepting jobs.")
                                         .arg(queue));
        if (printed) {
            const QStringList pages = PrintedPdf::pages(files.last());
            EXPECT_GE(pages.size(), 3);
            PrintedPdf::expectFooters(pages);
            const QStringList calls = PrintedPdf::matches(pages, number);
            EXPECT_EQ(calls.size(), 500);
            // 500 matches with 500 distinct values mean every call was printed exactly once.
            EXPECT_EQ(QSet<QString>(calls.begin(), calls.end()).size(), 500);
        }
        unloadAll();
    }
}

TEST_P(PresetReportsWindowDb, APrinterThatIsGoneIsNamed)
{
    insertCalls(3);
    Form7* window = openAllCalls();
    // The name is added to the list so it can be chosen; with no printer lookup set, the run
    // cannot find it and names it in the message.
    chooseOutput(window, "Option2", "Combo1", "Gone Printer 9");
    runReport(window);
    EXPECT_EQ(lastMessage(), "The printer Gone Printer 9 is not installed.");
    EXPECT_EQ(MessageBox::shown().last().icon, MessageBox::Icon::Exclamation);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(child(window, "Frame4")->isVisible());
    EXPECT_TRUE(child(window, "Command1")->isEnabled());
}

// Every program entry, listed by its registry value, opens the CSV report
// with the program the table names: stubs on PATH record their arguments.
TEST_P(PresetReportsWindowDb, EachProgramEntryOpensTheCsvReport)
{
    insertCalls(3);
    using Registry::Hive;
    // Each registry value that a program entry is listed by is set, so those entries are offered
    // in Combo2.
    for (const auto& [key, value] : {std::pair{"Software\\Microsoft\\Office\\14.0\\Excel\\Installroot", "Path"},
                                     {"Software\\Microsoft\\Office\\12.0\\Excel\\Installroot", "Path"},
                                     {"Software\\Microsoft\\Office\\11.0\\Excel\\Installroot", "Path"},
                                     {"Software\\Microsoft\\Office\\9.0\\Excel\\Installroot", "Path"},
                                     {"Software\\Tessivar Software\\Notaline\\Settings", "Install Folder"},
                                     {"Software\\OpenOffice.org\\UNO", "OpenOffice.org 2.0"}})
        Registry::setString(Hive::LocalMachine, key, value, "C:\\Programs");
    QTemporaryDir bin;
    // The stub folder is put first on PATH, so both stubs are found before any real program with
    // the same name.
    ScopedEnv path("PATH", QFile::encodeName(bin.path()) + ':' + qgetenv("PATH"));
    for (const char* program : {"localc", "xdg-open"}) {
        QFile stub(bin.filePath(program));
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        // Each stub writes its arguments one per line to a .tmp file and then renames it to .args,
        // so the test never reads a half-written file.
        stub.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                       .arg(bin.filePath(QString(program) + ".args"))
                       .toUtf8());
        stub.close();
        // Owner read, write and execute, so the shell can run the stub.
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    const struct {
        const char* entry;
        const char* program;
        bool calc;
    } cases[] = {
        {"Microsoft Excel 2010", "localc", true},
        {"Microsoft Excel 2007", "localc", true},
        {"Microsoft Excel 2003", "localc", true},
        {"Microsoft Excel 2000", "localc", true},
        {"Notaline V3", "xdg-open", false},
        {"OpenOffice.org 3.0 Calc", "localc", true},
        {"OpenOffice.org 2.0 Calc", "localc", true},
        {"Microsoft Notepad", "xdg-open", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        QFile args(bin.filePath(QString(c.program) + ".args"));
        // The previous case's arguments file is removed, so the wait below sees only this run's
        // file.
        args.remove();
        Form7* window = openAllCalls();
        ASSERT_GE(child<QComboBox>(window, "Combo2")->findText(c.entry), 0);
        chooseOutput(window, "Option3", "Combo2", c.entry);
        runReport(window);
        EXPECT_FALSE(Forms::isLoaded("Form7")) << lastMessage().toStdString();
        EXPECT_TRUE(isShown("Form1"));

        // The arguments file can appear after the window has gone, so the test polls for it.
        ASSERT_TRUE(waitUntil([&] { return args.exists(); }));
        ASSERT_TRUE(args.open(QIODevice::ReadOnly));
        const QStringList arguments = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
        args.close();
        ASSERT_FALSE(arguments.isEmpty());
        // The CSV path is the last argument; spreadsheet entries must pass exactly CalcOptions
        // before it, and the others pass the path alone.
        const QString csv = arguments.last();
        EXPECT_EQ(arguments, (c.calc ? QStringList{CalcOptions, csv} : QStringList{csv}));
        EXPECT_TRUE(csv.endsWith("/rpt.csv"));
        QFile report(csv);
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QByteArray content = report.readAll();
        EXPECT_TRUE(content.startsWith("Orvane Reports - All Calls")) << content.left(80).toStdString();
        // The CRLF before the total shows the CSV lines end with carriage return and line feed.
        EXPECT_TRUE(content.contains("\r\nTotal Number Of Records: 3"));
        unloadAll();
    }
}

TEST_P(PresetReportsWindowDb, AProgramThatIsNotThereLeavesTheReportWhereItSays)
{
    insertCalls(3);
    Registry::setString(Registry::Hive::LocalMachine, "Software\\Microsoft\\Office\\14.0\\Excel\\Installroot", "Path",
                        "C:\\Programs");
    QTemporaryDir bin; // nothing on PATH: no Calc
    // PATH holds only the empty folder, so neither stub nor any other program can be found.
    ScopedEnv path("PATH", QFile::encodeName(bin.path()));
    Form7* window = openAllCalls();
    chooseOutput(window, "Option3", "Combo2", "Microsoft Excel 2010");
    runReport(window);
    // The CSV stays in the runtime folder, and the message gives its full path.
    const QStringList csv = workFiles("rpt.csv");
    ASSERT_EQ(csv.size(), 1);
    EXPECT_EQ(lastMessage(), "Microsoft Excel 2010 could not be started. The report is in " + csv.first() + ".");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(child(window, "Frame4")->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Servers, PresetReportsWindowDb, ::testing::Values("1", "3"));

// A server that stops answering, held at a named point through a relay:
// the window's list read and the report run each end with their message
// within their limits, and the window works again once the server answers.
class SilentServerPresetReportsDb : public PresetReportsWindowDb {
protected:
    void SetUp() override
    {
        PresetReportsWindowDb::SetUp();
        // The relay is built only when the base SetUp neither failed nor was skipped.
        if (HasFatalFailure() || IsSkipped())
            return;
        m_relayed.emplace(GetParam());
        m_registry.setProductValue("DBIP", "127.0.0.2"); // the control runs' connections pass the relay too
    }
    void TearDown() override
    {
        unloadAll();
        // Windows are unloaded while the relay still exists, then the relay is removed before the
        // base tear-down restores the tables.
        m_relayed.reset();
        PresetReportsWindowDb::TearDown();
    }

    CuttingRelay& relay() { return m_relayed->relay(); }
    // The message said when the connection's opening is given up.
    static QString openingGivenUp() { return "did not answer within 2 seconds while the connection opened."; }

    // ShortWindowLimits with 2 sets the windows' two-second limit that the messages report as
    // "within 2 seconds".
    ShortWindowLimits m_limits{2};
    std::optional<RelayedWindows> m_relayed;
};

TEST_P(SilentServerPresetReportsDb, AHeldOpeningOrReadOfTheListsIsSaidAndTheWindowWorksOnceTheServerAnswers)
{
    CuttingRelay& relay = this->relay();
    // There are two ways to stall the window's opening: hold the last opening statement of the
    // shared connection, or hold the first answer to a query on tblgroupnames.
    const QList<std::pair<const char*, std::function<void()>>> holds = {
        {"the shared connection's opening", [&] { ASSERT_FALSE(OpeningStatements::holdLast(relay).isEmpty()); }},
        {"the group list's read", [&] { relay.arm(CuttingRelay::Cut::AnswerHeld, "tblgroupnames", 1); }},
    };
    for (const auto& [what, hold] : holds) {
        SCOPED_TRACE(what);
        // The script is cleared before each window, so the size check below counts only that
        // window's messages.
        MessageBox::clearScript();
        hold();
        Form7* window = show<Form7>();
        // One cut shows the hold fired exactly once; the window still opens and its one message
        // names the failed lists and the relay's address.
        EXPECT_EQ(relay.cuts(), 1);
        ASSERT_EQ(MessageBox::shown().size(), 1);
        const QString said = MessageBox::shown().first().text;
        EXPECT_TRUE(said.startsWith(PresetReportsChoices::ListsFailedMessage)) << said.toStdString();
        EXPECT_TRUE(said.contains("The database server 127.0.0.2 did not answer")) << said.toStdString();
        EXPECT_TRUE(window->isVisible());
        unloadAll();

        MessageBox::clearScript();
        // A second opening, with nothing held, must load the site list with no message.
        window = show<Form7>();
        EXPECT_TRUE(MessageBox::shown().isEmpty()) << lastMessage().toStdString();
        EXPECT_EQ(child<QComboBox>(window, "Combo3")->itemText(1), "007");
        unloadAll();
    }
}

// The run's own connection opens within the windows' limits whatever
// AnswerLimit is (unset here: ten minutes).
TEST_P(SilentServerPresetReportsDb, ARunWhoseConnectionOpeningIsHeldEndsWithItsMessage)
{
    insertCalls(3);
    Form7* window = openAllCalls();
    ASSERT_TRUE(MessageBox::shown().isEmpty()) << lastMessage().toStdString();
    // The hold is armed after the window has loaded its lists without a message, so it falls on
    // the run's own connection.
    ASSERT_FALSE(OpeningStatements::holdLast(relay()).isEmpty());
    runReport(window);
    EXPECT_EQ(relay().cuts(), 1);
    EXPECT_TRUE(lastMessage().startsWith(ReportWindowBody::NotRunMessage)) << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().endsWith(openingGivenUp())) << lastMessage().toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(child(window, "Frame4")->isVisible());
    EXPECT_FALSE(Forms::isLoaded("Form8"));

    runReport(window); // the server answers again
    EXPECT_TRUE(Forms::isLoaded("Form8")) << lastMessage().toStdString();
}

// Each call of a run waits up to AnswerLimit for its answer.
TEST_P(SilentServerPresetReportsDb, ARunHeldAtItsReadEndsAtTheAnswerLimit)
{
    insertCalls(3);
    // With AnswerLimit at 2, each read of the run waits at most two seconds, as the message
    // checks.
    m_registry.setProductValue("AnswerLimit", "2");
    Form7* window = openAllCalls();
    // Holds the first answer to a tblphonedata query, which is the report's read of the calls.
    relay().arm(CuttingRelay::Cut::AnswerHeld, "tblphonedata", 1);
    runReport(window);
    EXPECT_EQ(relay().cuts(), 1);
    EXPECT_TRUE(lastMessage().startsWith(ReportWindowBody::NotRunMessage)) << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().contains("The database server 127.0.0.2 did not answer")) << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().contains("within 2 seconds")) << lastMessage().toStdString();
    EXPECT_FALSE(Forms::isLoaded("Form8"));
}

INSTANTIATE_TEST_SUITE_P(Servers, SilentServerPresetReportsDb, ::testing::Values("1", "3"));

} // namespace
