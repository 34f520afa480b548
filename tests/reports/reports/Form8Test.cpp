/*
 * Checks the report viewer window and the page splitter beneath it, using report files built here
 * with the same writer a run uses. writeReport lays down a head, a title, a column header, the
 * rows with the header repeated before row 63 and every 75 rows after that, and a footer. It
 * records where the rows begin and end as a ReportLayout, and ReportPages then cuts that file into
 * pages of 75 rows, either all at once or the first pages now and the rest later. The viewer
 * fixture shows a Form8 over a hidden main menu and drives its buttons by object name. HeldThread
 * pauses the indexing or printing worker so a test can look at the window mid-work. Printed
 * output, whether a PDF or a print server job, is compared row by row with 1..n.
 */
#include "platform/gui/Job.h"
#include "reports/reports/Form8.h"
#include "reports/reports/ReportFile.h"
#include "reports/reports/ReportPages.h"
#include "reports/reports/ReportPrintPreview.h"
#include "reports/reports/ReportPrinter.h"
#include "reports/reports/ReportWriter.h"
#include "reports/shell/Form1.h"
#include "support/EventWait.h"
#include "support/HeldThread.h"
#include "support/FileMode.h"
#include "support/FileSizeLimit.h"
#include "support/PrintServer.h"
#include "support/PrintedPdf.h"
#include "support/ReportsWindows.h"
#include "support/Screenshot.h"
#include "support/TestDatabase.h" // texts print as text

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPrintEngine>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <optional>

using namespace Reports;

// The report viewer and the pages it cuts a report into, on report files
// written by the preset run's writer: paging, the wait panel, printing to a
// PDF through the print preview, and closing.
namespace {

// Both constants drive the writer's loop. The layout gets them only when ruled. Viewer pages are
// checked against PageRows alone, so each page holds 75 rows wherever the header repeats.
constexpr int FirstPageRows = 62; // the run's header repeats: after 62 rows, then every 75
constexpr int PageRows = 75;

// A written report file: its path, and a layout holding the byte offsets of the first row and of
// the end of the rows, plus the page rule when the report was written ruled.
struct WrittenReport {
    QString file;
    ReportLayout layout;
};

// A report of rows "row 1" ... "row n" as the preset run writes it: head,
// title, column header, the rows with the header repeated at the run's
// intervals, footer. ruled: the layout carries the run's repeat rule.
WrittenReport writeReport(const QString& folder, int rows, bool coloured, bool ruled = true,
                          const QString& picture = {}, int moreColumns = 0)
{
    // Default settings give the plain style. The coloured style sets V1Reports and the four rpt
    // colour fields to the fixed values below.
    ReportSettings settings;
    if (coloured) {
        settings.V1Reports = "1";
        settings.rptTC = "002001118";
        settings.rptTHC = "180003000";
        settings.rptTDC = "254254170";
        settings.rptTBC = "162196091";
    }
    const auto writer = ReportWriter::create(false, ReportStyle::from(settings), "\u00A3");
    ReportFile file;
    // Every call writes the same file name, so a file left by an earlier call in the same folder
    // is removed first.
    QFile::remove(QDir(folder).filePath("rpt.tmp"));
    // EXPECT rather than ASSERT because the function returns a value. A failed create is reported
    // with the file's error text, and writing still goes on.
    EXPECT_TRUE(file.create(folder, "rpt.tmp")) << file.error().toStdString();
    ReportPage page;
    page.reportName = "Paging";
    page.date = "01/03/2024";
    page.time = "10:00";
    page.version = "1.0.0";
    // One picture path serves as both the picture and the logo. The empty default gives neither.
    page.picturePath = picture;
    page.logoPath = picture;
    file.writeLines(writer->head(page));
    file.writeLines(writer->title("Paged Calls", "For Site ALL"));
    QStringList labels = {"Row:", "Number:"};
    // Row and Number are columns 1 and 2, so the added labels run "Column 3:", "Column 4:" and so
    // on.
    for (int column = 0; column < moreColumns; ++column)
        labels << QString("Column %1:").arg(column + 3);
    file.writeLines(writer->header(labels));
    WrittenReport report;
    report.file = file.path();
    // The offset is taken after the column header is written, so the head, title and header sit
    // before rowsBegin. rowsEnd is taken before the footer, so the footer sits after the rows.
    report.layout.rowsBegin = file.position();
    for (int row = 1; row <= rows; ++row) {
        // The header repeats before row 63 (62 == FirstPageRows) and then every 75 rows: row 138
        // gives 137 - 62 = 75, and row 213 gives 150. A 300 row report therefore carries three
        // repeated headers.
        if (row - 1 == FirstPageRows || (row - 1 > FirstPageRows && (row - 1 - FirstPageRows) % PageRows == 0))
            file.writeLine(writer->repeatHeader(labels));
        // The number cell is "0113" followed by the row number zero-padded to six digits. For
        // example, row 7 gives "0113000007".
        ReportRow cells = {ReportCell::value(QString("row %1").arg(row)),
                           ReportCell::value(QString("0113%1").arg(row, 6, 10, QChar('0')))};
        for (int column = 0; column < moreColumns; ++column)
            cells << ReportCell::value("441132960000");
        file.writeLine(writer->row(cells));
    }
    report.layout.rowsEnd = file.position();
    // Unruled, the layout carries no page rule, so the repeated header lines among the rows must
    // be told by how they look.
    if (ruled) {
        report.layout.firstPageRows = FirstPageRows;
        report.layout.pageRows = PageRows;
    }
    // The footer holds the row count, which the tests find as "Total Number Of Records: n".
    file.writeLines(writer->footer(rows, std::nullopt));
    EXPECT_TRUE(file.close());
    return report;
}

// The row numbers a page shows, in order.
QList<int> rowsOf(const QString& html)
{
    QList<int> rows;
    // The pattern is static so it is compiled once. It wants the whole cell text between '>' and
    // '<', so "row n" inside longer text is not counted.
    static const QRegularExpression row(QStringLiteral(">row (\\d+)<"));
    for (auto it = row.globalMatch(html); it.hasNext();)
        rows << it.next().captured(1).toInt();
    return rows;
}

// Pages of every length around the page ends, in both styles, with the
// run's repeat rule and told by the lines' look.
struct PagingCase {
    // The number of data rows written, "row 1" up to "row rows".
    int rows;
    bool coloured;
    // When false, the layout has no repeat rule and the repeated lines are found by their look.
    bool ruled;
};
// GoogleTest calls PrintTo to name a parameter in its output, for example "138 plain by look".
void PrintTo(const PagingCase& c, std::ostream* out)
{
    *out << c.rows << (c.coloured ? " coloured" : " plain") << (c.ruled ? " ruled" : " by look");
}

// Each test gets its own temporary folder, which is removed with the fixture.
class ReportPagesTest : public ::testing::TestWithParam<PagingCase> {
protected:
    QTemporaryDir m_folder;
};

TEST_P(ReportPagesTest, EveryRowOnceInOrderSeventyFiveAPage)
{
    const PagingCase c = GetParam();
    const WrittenReport report = writeReport(m_folder.path(), c.rows, c.coloured, c.ruled);
    QString error;
    const auto pages = ReportPages::open(report.file, report.layout, &error);
    ASSERT_TRUE(pages) << error.toStdString();
    EXPECT_TRUE(pages->printStyle());
    // Pages are rows / 75 rounded up, and never fewer than one. For example, 75 rows gives 1 page,
    // 76 gives 2 and 300 gives 4.
    ASSERT_EQ(pages->pageCount(), std::max(1, (c.rows + PageRows - 1) / PageRows));
    int next = 1;
    for (int index = 0; index < pages->pageCount(); ++index) {
        SCOPED_TRACE(index);
        const QString html = pages->pageHtml(index);
        const QList<int> rows = rowsOf(html);
        // Page index holds min(75, rows - 75 * index) rows. For 138 rows that is 75 on page 0 and
        // 63 on page 1.
        ASSERT_EQ(rows.size(), std::min(PageRows, c.rows - index * PageRows));
        for (int row : rows)
            EXPECT_EQ(row, next++);
        EXPECT_EQ(html.count("Row:"), 1);                                 // the column header once, no repeat among the rows
        EXPECT_TRUE(html.contains("<font face=\"arial\">"));              // every page in the body's font
        // The head's title shows on page 0 only. The footer's total shows only on the last page.
        EXPECT_EQ(html.contains("Paged Calls For Site ALL"), index == 0); // the head on the first page only
        EXPECT_EQ(html.contains("Total Number Of Records:"), index == pages->pageCount() - 1);
        EXPECT_TRUE(html.trimmed().endsWith("</HTML>", Qt::CaseInsensitive));
    }
    // next has moved once per row, so rows + 1 means no row was missed or repeated across the
    // pages.
    EXPECT_EQ(next, c.rows + 1);
    // Asking for the page one past the last gives empty HTML rather than failing.
    EXPECT_TRUE(pages->pageHtml(pages->pageCount()).isEmpty());
}

// The first pages read alone, the rest indexed after (once held back),
// give the pages of a report indexed at once.
TEST_P(ReportPagesTest, FirstPagesAtOnceTheRestAfterAsWhole)
{
    const PagingCase c = GetParam();
    const WrittenReport report = writeReport(m_folder.path(), c.rows, c.coloured, c.ruled);
    QString error;
    const auto whole = ReportPages::open(report.file, report.layout, &error);
    auto pages = ReportPages::openFirstPage(report.file, report.layout, &error);
    ASSERT_TRUE(whole && pages) << error.toStdString();
    // The count reported after only the first pages have been read.
    const int known = pages->pageCount();
    // With at most 150 rows, the first read already covers every page, so nothing is left to
    // index.
    if (c.rows <= 2 * PageRows)
        EXPECT_TRUE(pages->indexed());
    // While indexing is still due, the count stands at 3 whatever the report's length. Once the
    // report is indexed, it equals the whole count.
    EXPECT_EQ(known, pages->indexed() ? whole->pageCount() : 3);
    for (int index = 0; index < std::min(2, whole->pageCount()); ++index) {
        EXPECT_TRUE(pages->hasPage(index)) << index;
        EXPECT_EQ(pages->pageHtml(index), whole->pageHtml(index)) << index;
    }
    EXPECT_FALSE(pages->hasPage(whole->pageCount()));

    // A callback answering false holds the rest back. indexRest then reports true only if every
    // page was already indexed, and the count is left as it was.
    EXPECT_EQ(pages->indexRest([] { return false; }), pages->indexed());
    EXPECT_EQ(pages->pageCount(), known);
    // With the default callback, the rest of the file is indexed.
    EXPECT_TRUE(pages->indexRest());
    ASSERT_EQ(pages->pageCount(), whole->pageCount());
    for (int index = 0; index < whole->pageCount(); ++index)
        EXPECT_EQ(pages->pageHtml(index), whole->pageHtml(index)) << index;
}

// The lengths sit around each break: 62/63 around the first repeated header, 75/76 and 150/151
// around page ends, and 137/138 around the second repeat. Then come plain-style and unruled cases.
INSTANTIATE_TEST_SUITE_P(Lengths, ReportPagesTest,
                         ::testing::Values(PagingCase{1, true, true}, PagingCase{62, true, true},
                                           PagingCase{63, true, true}, PagingCase{75, true, true},
                                           PagingCase{76, true, true}, PagingCase{137, true, true},
                                           PagingCase{138, true, true}, PagingCase{150, true, true},
                                           PagingCase{151, true, true}, PagingCase{300, true, true},
                                           PagingCase{63, false, true}, PagingCase{300, false, true},
                                           PagingCase{138, false, false}, PagingCase{300, false, false}));

TEST(ReportPagesFile, WithoutALayoutTheWholeFileIsOnePage)
{
    QTemporaryDir folder;
    const WrittenReport report = writeReport(folder.path(), 100, true);
    QString error;
    // An empty layout has no row offsets, so all 100 rows come back on page 0.
    const auto pages = ReportPages::open(report.file, {}, &error);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->pageCount(), 1);
    EXPECT_EQ(rowsOf(pages->pageHtml(0)).size(), 100);
    // A missing file gives no pages and fills in the error text.
    EXPECT_FALSE(ReportPages::open(folder.filePath("missing.tmp"), report.layout, &error));
    EXPECT_FALSE(error.isEmpty());
}

constexpr int IndexCapMs = 60000; // only keeps a broken test from hanging

// The viewer fixture routes Print in the preview to report.pdf in the test folder for every test,
// and puts the printer choice back in TearDown.
class ReportViewer : public NoServerWindowTest {
protected:
    void SetUp() override
    {
        NoServerWindowTest::SetUp();
        choosePdf(folder() + "/report.pdf");
    }
    void TearDown() override
    {
        // The printer choice is static, so clearing it keeps one test's choice from reaching the
        // next.
        ReportPrintPreview::setPrinterChoice({});
        NoServerWindowTest::TearDown();
    }

    // Print in the preview prints to a PDF file.
    static void choosePdf(const QString& pdf)
    {
        // The choice callback makes the printer write a PDF at the given path and returns true to
        // go ahead with the print.
        ReportPrintPreview::setPrinterChoice([pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
    }
    // The print preview Print Report opened, while it is open.
    static ReportPrintPreview* preview(Form8* viewer)
    {
        auto* open = viewer->findChild<ReportPrintPreview*>();
        // findChild also finds a preview that has been closed but not deleted. The visibility
        // check makes that read as null, which is how waitUntil sees a print end.
        return open && open->isVisible() ? open : nullptr;
    }
    // Print Report, then Print in its preview; waits until the print ends.
    static void printThroughPreview(Form8* viewer)
    {
        QTest::mouseClick(child(viewer, "Command1"), Qt::LeftButton);
        ReportPrintPreview* shown = preview(viewer);
        ASSERT_TRUE(shown);
        QTest::mouseClick(child(shown, "PrintButton"), Qt::LeftButton);
        // The preview closes once the print is done. IndexCapMs only bounds the wait.
        ASSERT_TRUE(waitUntil([&] { return !preview(viewer); }, IndexCapMs));
        settle();
    }

    // The viewer of a coloured report of rows rows, every page indexed, with
    // Print Report clicked: its preview open.
    Form8* viewerPrinting(int rows)
    {
        // Indexing is waited for before Print Report is clicked, so the preview opens at once.
        // Clicked while indexing, it waits for the rows to be read.
        const WrittenReport report = writeReport(folder(), rows, true);
        Form8* viewer = showViewer();
        viewer->showReport(report.file, {}, report.layout);
        EXPECT_TRUE(waitUntil([&] { return viewer->indexed(); }, IndexCapMs));
        QTest::mouseClick(child(viewer, "Command1"), Qt::LeftButton);
        return viewer;
    }
    // The viewer shown over the main menu, as a run leaves it.
    Form8* showViewer(const QString& rights = "1111111")
    {
        // The main menu is built with the given rights and then hidden, as a run leaves it under
        // the viewer. The seventh right decides Print Report, as the rights test shows.
        showMainWindow<Form1>(rights)->hide();
        return show<Form8>();
    }
    static QString pageText(Form8* viewer) { return child<QLabel>(viewer, "Label4")->text(); }
    static QString shownText(Form8* viewer) { return child<QTextBrowser>(viewer, "WebBrowser1")->toHtml(); }
    // Which of first, previous, next, last are enabled, as "1"/"0".
    static QString pagingButtons(Form8* viewer)
    {
        QString enabled;
        // Command5 to Command8 are first, previous, next and last, in that order. For example,
        // "0011" is page 1 of several: only next and last are enabled.
        for (const char* name : {"Command5", "Command6", "Command7", "Command8"})
            enabled += child(viewer, name)->isEnabled() ? '1' : '0';
        return enabled;
    }
    // Every row the viewer shows, paging from the first page to the last.
    static QList<int> rowsPagedThrough(Form8* viewer)
    {
        QList<int> rows;
        // Starts on the first page and clicks next once per page. The final click on the last page
        // leaves the page as it is.
        QTest::mouseClick(child(viewer, "Command5"), Qt::LeftButton);
        for (int page = 0; page < viewer->pageCount(); ++page) {
            rows += rowsOf(child<QTextBrowser>(viewer, "WebBrowser1")->toHtml());
            QTest::mouseClick(child(viewer, "Command7"), Qt::LeftButton);
        }
        return rows;
    }
};

TEST_F(ReportViewer, PagesThroughAThreeHundredRowReport)
{
    const WrittenReport report = writeReport(folder(), 300, true);
    Form8* viewer = showViewer();
    viewer->showReport(report.file, {}, report.layout);
    ASSERT_TRUE(waitUntil([&] { return viewer->indexed(); }, IndexCapMs));
    // 300 rows make 4 pages, and page k starts at row 75 * (k - 1) + 1: rows 1, 76, 151 and 226.
    EXPECT_EQ(pageText(viewer), "Page 1 of 4");
    EXPECT_EQ(pagingButtons(viewer), "0011");
    EXPECT_EQ(rowsOf(shownText(viewer)).first(), 1);
    saveScreenshot(viewer, "Form8-coloured-first-page");

    // Each step clicks a button and expects the caption, the enabled paging buttons and the first
    // row shown. Next on the last page and previous on the first page leave the page unchanged.
    const struct {
        const char* button;
        const char* label;
        const char* enabled;
        int firstRow;
    } steps[] = {
        {"Command7", "Page 2 of 4", "1111", 76},
        {"Command7", "Page 3 of 4", "1111", 151},
        {"Command8", "Page 4 of 4", "1100", 226},
        {"Command7", "Page 4 of 4", "1100", 226},
        {"Command6", "Page 3 of 4", "1111", 151},
        {"Command5", "Page 1 of 4", "0011", 1},
        {"Command6", "Page 1 of 4", "0011", 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        QTest::mouseClick(child(viewer, step.button), Qt::LeftButton);
        EXPECT_EQ(pageText(viewer), step.label);
        EXPECT_EQ(pagingButtons(viewer), step.enabled);
        const QList<int> rows = rowsOf(shownText(viewer));
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.first(), step.firstRow);
    }
    // Moves back to page 2, so the screenshot shows a middle page.
    QTest::mouseClick(child(viewer, "Command7"), Qt::LeftButton);
    saveScreenshot(viewer, "Form8-coloured-page");
}

// The paging buttons keep their places whatever the caption says, from its
// narrowest to its widest, so clicks in one place always hit one button.
TEST_F(ReportViewer, ThePagingButtonsKeepTheirPlacesWhateverTheCaption)
{
    const WrittenReport report = writeReport(folder(), 300, true);
    Form8* viewer = showViewer();
    viewer->showReport(report.file, {}, report.layout);
    ASSERT_TRUE(waitUntil([&] { return viewer->indexed(); }, IndexCapMs));
    // Each button's name and rectangle in the window, as text.
    const auto places = [viewer] {
        QString rects;
        for (const char* name : {"Command5", "Command6", "Command7", "Command8", "Command1", "Command4"}) {
            const QWidget* button = child(viewer, name);
            const QPoint at = button->mapTo(viewer, QPoint());
            rects += QStringLiteral("%1 %2,%3 %4x%5\n").arg(name).arg(at.x()).arg(at.y()).arg(button->width()).arg(button->height());
        }
        return rects.toStdString();
    };
    // The places with the caption the viewer set itself, to compare each forced caption against.
    const std::string first = places();
    const struct {
        const char* caption;
        const char* screenshot;
    } captions[] = {
        {"Page 1 of \u2026", "Form8-short-caption"},
        {"Page 13338 of 13338", "Form8-long-caption"},
        {"Page 1000000 of 1000000", nullptr},
        {"Page 0 of 0", nullptr},
    };
    for (const auto& row : captions) {
        SCOPED_TRACE(row.caption);
        child<QLabel>(viewer, "Label4")->setText(QString::fromUtf8(row.caption));
        // Delivers the pending layout requests so the new caption has resized the layout before
        // the places are measured again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(places(), first);
        if (row.screenshot)
            saveScreenshot(viewer, row.screenshot);
    }
}

// 1 ... rows.
QList<int> everyRow(int rows)
{
    QList<int> every;
    for (int row = 1; row <= rows; ++row)
        every << row;
    return every;
}

// The row numbers printed, in order.
QList<int> printedRows(const QStringList& pages)
{
    QList<int> rows;
    // PDF text has no tags, so word boundaries stand in for the '>' and '<' used on the HTML. The
    // greedy digits take the whole number, so "row 12" reads as 12 and not as 1.
    for (const QString& row : PrintedPdf::matches(pages, QRegularExpression(QStringLiteral("\\brow (\\d+)\\b"))))
        rows << row.toInt();
    return rows;
}

TEST_F(ReportViewer, ShowsItsFirstPagesWhileTheRestIsReadAndEveryPageOnceItIs)
{
    // The hold stops the viewer's indexing at its pace hook until release. reached tells when it
    // has stopped there, after the first pages.
    HeldThread held(Form8::setIndexPace);
    const WrittenReport report = writeReport(folder(), 300, true);
    Form8* viewer = showViewer();
    viewer->showReport(report.file, {}, report.layout);
    ASSERT_TRUE(waitUntil([&] { return held.reached(); }, IndexCapMs));
    // Frame1 is the wait panel. Hidden, it means the first page is already on screen before
    // indexing ends.
    EXPECT_FALSE(child(viewer, "Frame1")->isVisible());
    // The ellipsis stands for the page count while it is unknown.
    EXPECT_EQ(pageText(viewer), "Page 1 of \u2026");
    EXPECT_EQ(pagingButtons(viewer), "0011");
    EXPECT_EQ(rowsOf(shownText(viewer)).first(), 1);
    // The footer is on the last page, which has not been read yet.
    EXPECT_FALSE(shownText(viewer).contains("Total Number Of Records:"));
    saveScreenshot(viewer, "Form8-indexing");

    // The second page is read: it shows at once.
    QTest::mouseClick(child(viewer, "Command7"), Qt::LeftButton);
    EXPECT_EQ(pageText(viewer), "Page 2 of \u2026");
    EXPECT_EQ(pagingButtons(viewer), "1111");
    EXPECT_EQ(rowsOf(shownText(viewer)).first(), PageRows + 1);

    // The third is not: the window waits for it, answering, Close usable.
    QTest::mouseClick(child(viewer, "Command7"), Qt::LeftButton);
    settle();
    EXPECT_EQ(pageText(viewer), "Page 2 of \u2026");
    // While the window waits for a page that is not yet read, all four paging buttons and Print
    // are disabled, but Close stays enabled. The caption and text keep page 2.
    EXPECT_EQ(pagingButtons(viewer), "0000");
    EXPECT_FALSE(child(viewer, "Command1")->isEnabled());
    EXPECT_TRUE(child(viewer, "Command4")->isEnabled());
    EXPECT_EQ(rowsOf(shownText(viewer)).first(), PageRows + 1);
    saveScreenshot(viewer, "Form8-waiting-for-a-page");

    held.release();
    ASSERT_TRUE(waitUntil([&] { return viewer->indexed(); }, IndexCapMs));
    // Once indexing ends, the page asked for earlier (page 3) shows, and the caption has its real
    // count.
    EXPECT_EQ(pageText(viewer), "Page 3 of 4");
    EXPECT_EQ(pagingButtons(viewer), "1111");
    EXPECT_TRUE(child(viewer, "Command1")->isEnabled());
    EXPECT_EQ(rowsOf(shownText(viewer)).first(), 2 * PageRows + 1);
    saveScreenshot(viewer, "Form8-indexed");

    EXPECT_EQ(rowsPagedThrough(viewer), everyRow(300));
    EXPECT_EQ(pageText(viewer), "Page 4 of 4");
    EXPECT_TRUE(shownText(viewer).contains("Total Number Of Records: 300"));
}

// Last page, Print and Close asked for while the rows are still read: each
// done once they are (Close at once).
TEST_F(ReportViewer, LastPagePrintAndCloseWhileTheRestIsRead)
{
    enum class Asked {
        LastPage,
        Print,
        Close
    };
    // Each request starts from a fresh viewer and a fresh hold, so the three do not share state.
    for (const Asked asked : {Asked::LastPage, Asked::Print, Asked::Close}) {
        SCOPED_TRACE(int(asked));
        HeldThread held(Form8::setIndexPace);
        const WrittenReport report = writeReport(folder(), 300, true);
        Form8* viewer = showViewer();
        viewer->showReport(report.file, {}, report.layout);
        ASSERT_TRUE(waitUntil([&] { return held.reached(); }, IndexCapMs));
        // Command8 is last page, Command1 is Print Report and Command4 is Close.
        const char* button = asked == Asked::LastPage ? "Command8" : asked == Asked::Print ? "Command1"
                                                                                           : "Command4";
        QTest::mouseClick(child(viewer, button), Qt::LeftButton);
        if (asked == Asked::Close) {
            // Gone at once; deleted (which waits for the indexing thread) once released.
            EXPECT_FALSE(Forms::isLoaded("Form8"));
            EXPECT_TRUE(isShown("Form1"));
            held.release();
            settle();
            // Closing deletes the report file once the indexing thread has been released.
            EXPECT_FALSE(QFile::exists(report.file));
            unloadAll();
            continue;
        }
        settle();
        // A request made during indexing is only remembered. No preview opens and the viewer stays
        // on page 1 until the rows are all read.
        EXPECT_FALSE(preview(viewer));
        EXPECT_EQ(pageText(viewer), "Page 1 of \u2026");
        EXPECT_EQ(pagingButtons(viewer), "0000");
        held.release();
        ASSERT_TRUE(waitUntil([&] { return viewer->indexed(); }, IndexCapMs));
        settle();
        if (asked == Asked::LastPage) {
            EXPECT_EQ(pageText(viewer), "Page 4 of 4");
            EXPECT_EQ(pagingButtons(viewer), "1100");
            // The remembered last page request is carried out: page 4 starts at row 3 * 75 + 1 =
            // 226.
            EXPECT_EQ(rowsOf(shownText(viewer)).first(), 3 * PageRows + 1);
            EXPECT_TRUE(shownText(viewer).contains("Total Number Of Records: 300"));
        } else {
            ReportPrintPreview* shown = preview(viewer);
            ASSERT_TRUE(shown);
            // The remembered Print opens the preview once indexed, and the viewer itself stays on
            // page 1.
            EXPECT_EQ(pageText(viewer), "Page 1 of 4");
            EXPECT_EQ(pagingButtons(viewer), "0011");
            QTest::mouseClick(child(shown, "PrintButton"), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return !preview(viewer); }, IndexCapMs));
            const QStringList pages = PrintedPdf::pages(folder() + "/report.pdf");
            EXPECT_EQ(printedRows(pages), everyRow(300));
            EXPECT_EQ(pages.join("").count("Total Number Of Records: 300"), 1);
        }
        unloadAll();
    }
}

TEST_F(ReportViewer, ABorderedPageThatFitsShowsNoSidewaysScrollBar)
{
    // 80 plain rows with seven added columns, nine in all, drawn with a border in the plain style.
    const WrittenReport report = writeReport(folder(), 80, false, true, {}, 7);
    Form8* viewer = showViewer();
    viewer->showReport(report.file, {}, report.layout);
    auto* browser = child<QTextBrowser>(viewer, "WebBrowser1");
    for (int width = 890; width <= 910; ++width) { // some widths round a bordered table a pixel wider
        viewer->resize(width, 640);
        settle();
        EXPECT_FALSE(browser->horizontalScrollBar()->isVisible()) << width;
    }
}

TEST_F(ReportViewer, TheWaitPanelCoversTheBrowserUntilTheFirstPageShows)
{
    const WrittenReport report = writeReport(folder(), 10, false);
    Form8* viewer = showViewer();
    QWidget* panel = child(viewer, "Frame1");
    EXPECT_TRUE(panel->isVisible());
    // The wait panel lies exactly over the browser, so nothing of an empty browser shows through.
    EXPECT_EQ(panel->geometry(), child(viewer, "WebBrowser1")->geometry());
    EXPECT_FALSE(child(viewer, "Label3")->isVisible());
    viewer->showReport(report.file, {}, report.layout);
    EXPECT_FALSE(panel->isVisible());
    // Ten rows make one page, so every paging button is disabled.
    EXPECT_EQ(pageText(viewer), "Page 1 of 1");
    EXPECT_EQ(pagingButtons(viewer), "0000");
}

TEST_F(ReportViewer, AReportThatCannotBeReadKeepsItsFailureShown)
{
    Form8* viewer = showViewer();
    // A file that does not exist, with an empty layout.
    viewer->showReport(folder() + "/gone.tmp", {}, {});
    // The wait panel stays up and carries the failure label instead of a page.
    EXPECT_TRUE(child(viewer, "Frame1")->isVisible());
    auto* failed = child<QLabel>(viewer, "Label3");
    EXPECT_TRUE(failed->isVisible());
    EXPECT_EQ(failed->text(), "Report Failed to Load!");
    EXPECT_EQ(pageText(viewer), "Page 0 of 0");
    EXPECT_EQ(pagingButtons(viewer), "0000");
}

TEST_F(ReportViewer, PrintReportNeedsRightSevenAlsoInItsHandler)
{
    const struct {
        const char* rights;
        bool allowed;
    } cases[] = {{"1111111", true}, {"0000001", true}, {"1111110", false}, {"111111", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights);
        const WrittenReport report = writeReport(folder(), 10, false);
        Form8* viewer = showViewer(c.rights);
        viewer->showReport(report.file, {}, report.layout);
        auto* print = child<QPushButton>(viewer, "Command1");
        EXPECT_EQ(print->isVisible(), c.allowed);
        EXPECT_EQ(print->text(), "Print Report");
        print->click(); // also when hidden
        // Whether a click opens the preview follows the rights, so a hidden button clicked in code
        // opens nothing.
        EXPECT_EQ(bool(preview(viewer)), c.allowed);
        unloadAll();
    }
}

// Print in the preview, held after the first page: the preview pages on,
// shows how far the print is and Cancel stops it, leaving no file; released,
// every page is printed with its footer, every row once.
TEST_F(ReportViewer, PrintsOnAWorkerWhileThePreviewAnswers)
{
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "printed");
        const QString pdf = folder() + "/report.pdf";
        QFile::remove(pdf);
        // The printing worker is held after its first page until release.
        HeldThread held(ReportPrinter::setPagePace);
        Form8* viewer = viewerPrinting(300);
        ReportPrintPreview* shown = preview(viewer);
        ASSERT_TRUE(shown);
        // The preview's own page count, which is what its caption and the printed PDF are checked
        // against.
        const int total = shown->pageCount();
        ASSERT_GT(total, 1);
        EXPECT_EQ(child<QLabel>(shown, "PageNumber")->text(), QString("Page 1 of %1").arg(total));
        saveScreenshot(shown, "ReportPrintPreview-first-page");

        QTest::mouseClick(child(shown, "PrintButton"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return held.reached(); }, IndexCapMs));
        settle();
        EXPECT_EQ(child<QLabel>(shown, "PrintStatus")->text(), QString("Printing page 1 of %1").arg(total));
        // Print is disabled while a print is running, so a second print cannot start over it.
        EXPECT_FALSE(child(shown, "PrintButton")->isEnabled());
        // The preview keeps paging while the worker is held.
        QTest::mouseClick(child(shown, "LastPage"), Qt::LeftButton);
        EXPECT_EQ(child<QLabel>(shown, "PageNumber")->text(), QString("Page %1 of %1").arg(total));
        saveScreenshot(shown, "ReportPrintPreview-printing");

        if (cancel) {
            QTest::mouseClick(child(shown, "CancelButton"), Qt::LeftButton);
            // Cancel is clicked before release, so the worker stops at its next page.
            held.release();
            // Job::isRunning turns false when the worker for this preview has ended.
            ASSERT_TRUE(waitUntil([&] { return !Job::isRunning(shown); }, IndexCapMs));
            settle();
            EXPECT_TRUE(preview(viewer)); // open still, to print again or close
            EXPECT_EQ(child<QLabel>(shown, "PrintStatus")->text(), "Printing cancelled.");
            EXPECT_TRUE(child(shown, "PrintButton")->isEnabled());
            // A cancelled print leaves no partial PDF behind.
            EXPECT_FALSE(QFile::exists(pdf));
        } else {
            held.release();
            ASSERT_TRUE(waitUntil([&] { return !preview(viewer); }, IndexCapMs));
            const QStringList pages = PrintedPdf::pages(pdf);
            ASSERT_EQ(pages.size(), total);
            PrintedPdf::expectFooters(pages);
            for (const QString& page : pages)
                EXPECT_TRUE(page.contains("Row:")); // the column header on every page
            // "Paging" is the report name in the head, so it prints on the first page and not on
            // the last.
            EXPECT_TRUE(pages.first().contains("Paging"));
            EXPECT_FALSE(pages.last().contains("Paging"));
            EXPECT_EQ(printedRows(pages), everyRow(300));
            EXPECT_EQ(pages.join("").count("Total Number Of Records: 300"), 1);
        }
        unloadAll();
    }
}

// The print files a print lays out beside the report, while it prints.
QStringList printFiles(const QString& folder)
{
    QStringList files;
    // The print files are named print-* in the report's folder. Only plain files are listed.
    for (const QString& name : QDir(folder).entryList({"print-*"}, QDir::Files))
        files << QDir(folder).filePath(name);
    return files;
}

// Print in the preview to a printer's queue on a print server: held after
// its second page and cancelled, the queue gets no job; printed, one job of
// every page with every row once; a range with copies and a print server
// option, one job of those pages with those options; a queue that
// refuses the job, or a print file that cannot be written whole, is said
// with the reason and the preview stays open. No print file is left.
TEST_F(ReportViewer, APrinterGetsTheJobOnlyWholeAndAsChosen)
{
    // The print server is shared across tests, so jobs and kept files are counted before each case
    // and compared as differences.
    PrintServer& server = PrintServer::shared();
    ASSERT_TRUE(server.started()) << server.log().toStdString();
    enum class Ending {
        Cancelled,
        Printed,
        Refused,
        DiskFull
    };
    const struct {
        const char* name;
        const char* queue;
        Ending ending;
        int from = 0; // a range when above 0
        int to = 0;
    } cases[] = {{"cancelled", PrintServer::Queue, Ending::Cancelled},
                 {"printed", PrintServer::Queue, Ending::Printed},
                 {"a range, two copies collated, a server option", PrintServer::Queue, Ending::Printed, 2, 3},
                 {"refused", PrintServer::RefusingQueue, Ending::Refused},
                 {"a full disk", PrintServer::Queue, Ending::DiskFull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // c is captured by reference. It outlives the callback because the callback is used within
        // this same iteration.
        ReportPrintPreview::setPrinterChoice([&c](QPrinter& printer) {
            printer.setPrinterName(c.queue);
            if (c.from > 0) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(c.from, c.to);
                printer.setCopyCount(2);
                printer.setCollateCopies(true);
                // The option list {"number-up", "2"} is set on the print engine under this
                // property key. The server must later show it as "number-up=2" among the job's
                // options.
                printer.printEngine()->setProperty(QPrintEngine::PrintEnginePropertyKey(0xfe00),
                                                   QStringList{"number-up", "2"});
            }
            return true;
        });
        const int jobs = server.jobCount();
        const int kept = server.keptFiles().size();
        // 500 rows give the print enough pages to be held after page 2 and still have pages left.
        Form8* viewer = viewerPrinting(500);
        ReportPrintPreview* shown = preview(viewer);
        ASSERT_TRUE(shown);
        const int total = shown->pageCount();
        ASSERT_GE(total, 4);
        {
            // The scope ends the hold and the file size limit before the results are checked, so
            // those checks run without either.
            HeldThread held(ReportPrinter::setPagePace, 2);
            std::optional<FileSizeLimit> full;
            if (c.ending == Ending::DiskFull)
                full.emplace(4096);
            QTest::mouseClick(child(shown, "PrintButton"), Qt::LeftButton);
            // Either the worker stops after page 2, or the job has already ended, as a refused
            // queue or a full disk may cause before page 2.
            ASSERT_TRUE(waitUntil([&] { return held.reached() || !Job::isRunning(shown); }, IndexCapMs));
            if (c.ending == Ending::Cancelled) {
                ASSERT_TRUE(held.reached());
                settle();
                const QString status = child<QLabel>(shown, "PrintStatus")->text();
                EXPECT_TRUE(status.startsWith("Printing page ") && status.endsWith(QString(" of %1").arg(total)))
                    << status.toStdString();
                const QStringList files = printFiles(folder());
                // Mid-print there is exactly one print file, and its mode 0600 gives read and
                // write to its owner alone.
                EXPECT_EQ(files.size(), 1);
                for (const QString& file : files)
                    EXPECT_EQ(fileMode(file), 0600);
                QTest::mouseClick(child(shown, "CancelButton"), Qt::LeftButton);
            }
            held.release();
            // A printed job closes the preview. The other endings stop the job and leave the
            // preview open.
            ASSERT_TRUE(waitUntil([&] { return !preview(viewer) || !Job::isRunning(shown); }, IndexCapMs));
        }
        settle();
        // Every ending, printed or not, removes the print file.
        EXPECT_TRUE(printFiles(folder()).isEmpty());
        const bool printed = c.ending == Ending::Printed;
        EXPECT_EQ(!preview(viewer), printed); // a print that sent nothing leaves the preview open
        EXPECT_EQ(server.jobCount(), jobs + (printed ? 1 : 0));
        const QStringList files = server.keptFiles();
        ASSERT_EQ(files.size(), kept + (printed ? 1 : 0));
        if (c.ending == Ending::Cancelled)
            EXPECT_EQ(child<QLabel>(shown, "PrintStatus")->text(), "Printing cancelled.");
        // The text of the last message box shown, or empty if none was shown.
        const QString said = MessageBox::shown().isEmpty() ? QString() : MessageBox::shown().last().text;
        if (c.ending == Ending::Refused)
            EXPECT_EQ(said, QString("The report could not be printed: the printer %1 did not take the job: "
                                    "Destination \"%1\" is not accepting jobs.")
                                .arg(c.queue));
        if (c.ending == Ending::DiskFull)
            EXPECT_TRUE(said.contains("could not be written whole")) << said.toStdString();
        if (printed) {
            const QStringList pages = PrintedPdf::pages(files.last());
            if (c.from == 0) {
                ASSERT_EQ(pages.size(), total);
                PrintedPdf::expectFooters(pages);
                EXPECT_EQ(printedRows(pages), everyRow(500));
            } else {
                // The range 2 to 3 gives two pages, and each footer still counts the whole report,
                // for example "Page 2 of 7" if total is 7.
                ASSERT_EQ(pages.size(), c.to - c.from + 1);
                for (int page = c.from; page <= c.to; ++page)
                    EXPECT_TRUE(pages[page - c.from].contains(QString("Page %1 of %2").arg(page).arg(total)));
                // The server's record of the job holds the copy count on its first line and the
                // space-separated options on its second.
                const QStringList arguments = server.jobArguments(files.last()).split('\n');
                ASSERT_GE(arguments.size(), 2);
                EXPECT_EQ(arguments[0], "2"); // copies
                for (const char* option : {"Collate", "number-up=2"})
                    EXPECT_TRUE(arguments[1].split(' ').contains(option)) << option << " in "
                                                                          << arguments[1].toStdString();
            }
        }
        unloadAll();
    }
}

// Printed pages come from a row height measured once: every row is printed
// once, in order, on the pages counted beforehand, each with its footer;
// rows wider or taller than measured (many columns, a single row, a head
// alone) are drawn smaller, never lost.
TEST_F(ReportViewer, PrintsEveryRowOnceOnThePagesCounted)
{
    const struct {
        int rows;
        bool coloured;
        int moreColumns;
        bool ruled; // the repeat lines told by the run's rule, or by their look
    } cases[] = {{0, true, 0, true}, {1, true, 0, true}, {2, false, 0, true}, {76, true, 0, true}, {300, false, 0, true}, {300, false, 0, false}, {160, false, 12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.moreColumns << " more columns"
                                        << (c.ruled ? "" : ", by look"));
        const WrittenReport report = writeReport(folder(), c.rows, c.coloured, c.ruled, {}, c.moreColumns);
        QString error;
        const auto pages = ReportPages::open(report.file, report.layout, &error);
        ASSERT_TRUE(pages) << error.toStdString();
        const QString pdf = folder() + "/rows.pdf";
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The page count is taken from a PrintedReport of the same pages and printer before
        // printing, so the print must land on exactly that count.
        const int counted = PrintedReport(*pages, printer).pageCount();
        ASSERT_TRUE(ReportPrinter::print(*pages, printer, &error)) << error.toStdString();
        const QStringList printed = PrintedPdf::pages(pdf);
        EXPECT_EQ(printed.size(), counted);
        PrintedPdf::expectFooters(printed);
        EXPECT_EQ(printedRows(printed), everyRow(c.rows));
        // Even with zero rows the last page carries the footer, reading "Total Number Of Records:
        // 0".
        EXPECT_TRUE(printed.last().contains(QString("Total Number Of Records: %1").arg(c.rows)));
    }
}

// A print of an indexed report to a PDF file, the range from-to when from > 0.
bool printToPdf(const ReportPages& pages, const QString& pdf, int from, QString* error, int to = 0)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    if (from > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
    }
    return ReportPrinter::print(pages, printer, error);
}

// A page range chosen prints those pages alone, each footer counting the
// whole report; a range past the report, or a file that cannot be written
// whole (a full disk), fails with the reason and leaves no file.
TEST_F(ReportViewer, PrintsThePagesChosenAndOnlyAWholeFile)
{
    const WrittenReport report = writeReport(folder(), 500, true);
    QString error;
    const auto pages = ReportPages::open(report.file, report.layout, &error);
    ASSERT_TRUE(pages) << error.toStdString();
    const QString whole = folder() + "/whole.pdf";
    ASSERT_TRUE(printToPdf(*pages, whole, 0, &error)) << error.toStdString();
    const QStringList all = PrintedPdf::pages(whole);
    ASSERT_GE(all.size(), 4);

    const QString pdf = folder() + "/range.pdf";
    ASSERT_TRUE(printToPdf(*pages, pdf, 2, &error, 3)) << error.toStdString();
    const QStringList range = PrintedPdf::pages(pdf);
    ASSERT_EQ(range.size(), 2);
    // The range's pages read the same as pages 2 and 3 of the whole print, which are all.mid(1,
    // 2).
    EXPECT_EQ(range, all.mid(1, 2));
    EXPECT_TRUE(range[0].contains(QString("Page 2 of %1").arg(all.size())));
    EXPECT_TRUE(range[1].contains(QString("Page 3 of %1").arg(all.size())));

    const struct {
        const char* name;
        int from;
        int to;
        rlim_t fileLimit;
        const char* error;
    } failing[] = {{"a range past the report", all.size() + 1, all.size() + 4, RLIM_INFINITY, "not in the report"},
                   {"a full disk", 0, 0, 4096, "could not be written whole"}};
    for (const auto& c : failing) {
        SCOPED_TRACE(c.name);
        QFile::remove(pdf);
        error.clear();
        // Starts true so that a print which never reports failure would fail the check below.
        bool printed = true;
        {
            // The limit holds only inside this scope, so the checks after it can read files again.
            FileSizeLimit full(c.fileLimit);
            printed = printToPdf(*pages, pdf, c.from, &error, c.to);
        }
        EXPECT_FALSE(printed);
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        // Neither failure may leave a partial PDF.
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

// Printed pages of a report (pdftotext's form feeds).
int printedPages(const ReportPages& pages, const QString& pdf)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QString error;
    EXPECT_TRUE(ReportPrinter::print(pages, printer, &error)) << error.toStdString();
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.waitForFinished(30000));
    // pdftotext ends each page with a form feed, so counting '\f' gives the page count. The wait
    // is capped at 30 seconds.
    return int(text.readAllStandardOutput().count('\f'));
}

TEST_F(ReportViewer, PrintsSmallerOnlyWhenTheHeadCarriesThePrintStyleSheet)
{
    const WrittenReport styled = writeReport(folder(), 300, true);
    // The same report without the head's print style sheet, as a custom report writes it.
    QFile file(styled.file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    // The head's print style sheet runs from "<style" through "</style>\r\n", which is 10 bytes
    // long, so to lands just after the line break.
    const qsizetype from = text.indexOf("<style");
    const qsizetype to = text.indexOf("</style>\r\n") + 10;
    // from > 0 also rules out a missing "<style", which gives -1.
    ASSERT_TRUE(from > 0 && to > from);
    text.remove(from, to - from);
    const QString plainFile = folder() + "/plain.tmp";
    QFile plain(plainFile);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write(text);
    plain.close();
    ReportLayout plainLayout = styled.layout;
    // The style sheet sat before the rows, so both row offsets move back by exactly the bytes cut.
    plainLayout.rowsBegin -= to - from;
    plainLayout.rowsEnd -= to - from;

    QString error;
    const auto small = ReportPages::open(styled.file, styled.layout, &error);
    const auto full = ReportPages::open(plainFile, plainLayout, &error);
    ASSERT_TRUE(small && full);
    EXPECT_TRUE(small->printStyle());
    EXPECT_FALSE(full->printStyle());
    // On screen both files page alike, as page 4 shows the same rows in each.
    EXPECT_EQ(rowsOf(full->pageHtml(3)), rowsOf(small->pageHtml(3)));
    // Only the file whose head carries the print style sheet prints smaller, and so on fewer
    // pages.
    EXPECT_LT(printedPages(*small, folder() + "/small.pdf"), printedPages(*full, folder() + "/full.pdf"));
}

TEST_F(ReportViewer, ClosingShowsTheMainMenuAndDeletesTheReport)
{
    // Both the Close button and closing the window must delete the report and bring back the main
    // menu.
    for (const bool closeButton : {true, false}) {
        SCOPED_TRACE(closeButton ? "Close" : "close box");
        const WrittenReport report = writeReport(folder(), 10, false);
        Form8* viewer = showViewer();
        viewer->showReport(report.file, {}, report.layout);
        // The main menu is hidden while the viewer is shown.
        EXPECT_FALSE(Forms::find("Form1")->isVisible());
        if (closeButton)
            QTest::mouseClick(child(viewer, "Command4"), Qt::LeftButton);
        else
            viewer->close();
        settle();
        EXPECT_FALSE(Forms::isLoaded("Form8"));
        EXPECT_FALSE(QFile::exists(report.file));
        EXPECT_TRUE(isShown("Form1"));
        unloadAll();
    }
}

TEST_F(ReportViewer, FollowsNoLinksAndReadsPicturesByTheirAbsolutePath)
{
    const QString picture = folder() + "/Orvane.jpg";
    // A 21 by 7 picture, so its size shows it was loaded and not replaced.
    QImage image(21, 7, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));

    Form8* viewer = showViewer();
    auto* browser = qobject_cast<ReportBrowser*>(child(viewer, "WebBrowser1"));
    ASSERT_TRUE(browser);
    // The browser follows no links, internal or external, and offers no context menu.
    EXPECT_FALSE(browser->openLinks());
    EXPECT_FALSE(browser->openExternalLinks());
    EXPECT_EQ(browser->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(child(viewer, "Command2")->isVisible());
    EXPECT_FALSE(child(viewer, "Command2")->isEnabled());

    const auto loaded = [&](const QUrl& url) {
        return browser->loadResource(QTextDocument::ImageResource, url).value<QImage>();
    };
    EXPECT_EQ(loaded(QUrl::fromLocalFile(picture)).size(), QSize(21, 7));
    // A bare absolute path, with no file scheme, loads the picture as well.
    EXPECT_EQ(loaded(QUrl(picture)).size(), QSize(21, 7));
    // Nothing shows for a relative path or a missing picture: one clear pixel.
    for (const QUrl& url : {QUrl("Orvane.jpg"), QUrl::fromLocalFile(folder() + "/missing.jpg")}) {
        const QImage nothing = loaded(url);
        EXPECT_EQ(nothing.size(), QSize(1, 1)) << url.toString().toStdString();
        EXPECT_EQ(nothing.pixelColor(0, 0).alpha(), 0);
    }
    // Only images are loaded: asking for the same file as HTML gives an invalid value.
    EXPECT_FALSE(browser->loadResource(QTextDocument::HtmlResource, QUrl::fromLocalFile(picture)).isValid());

    // A report whose picture is missing still shows its page.
    const WrittenReport report = writeReport(folder(), 5, true, true, folder() + "/missing.jpg");
    viewer->showReport(report.file, {}, report.layout);
    EXPECT_EQ(rowsOf(shownText(viewer)).size(), 5);
}

} // namespace
