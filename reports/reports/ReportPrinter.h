#pragma once

#include "reports/reports/ReportPages.h"

#include <QList>
#include <QMarginsF>
#include <QSizeF>

#include <functional>
#include <memory>

class Job;
class QPainter;
class QPrinter;
class QTextDocument;
class QWidget;

namespace Reports {

// A report cut into printed pages of a fixed number of rows: the rows a
// page holds are measured once on the printer (the head's, the column
// header's and a row's heights), so the page count is known from the
// report's row count and each page is laid out only when it is drawn,
// whatever the report's length. Each page carries the column header and a
// centred footer "Page p of P", the first the head, the last the report's
// footer; a page whose rows come out taller (a cell wrapping) is drawn
// smaller to fit. A report whose head carries the print style sheet prints
// its cells at 60% and its header cells at 70% of the body size.
class PrintedReport {
public:
    // pages must be indexed; printer must outlive this.
    PrintedReport(const ReportPages& pages, QPrinter& printer);

    int pageCount() const { return m_pageCount; }
    // The printable area, in the printer's device pixels.
    QSizeF pageSize() const { return m_page; }
    // Draws page (from 0) with its footer, the printable area's top left at
    // the painter's origin, in the printer's device pixels.
    void draw(QPainter& painter, int page) const;

private:
    std::unique_ptr<QTextDocument> layOut(const QString& html) const;
    qreal heightOf(const QString& html) const;

    const ReportPages& m_pages;
    QPrinter& m_printer;
    QSizeF m_page; // the printable area
    qreal m_footerHeight = 0;
    qint64 m_firstRows = 1; // rows on the first page
    qint64 m_rows = 1;      // rows on each later page
    int m_pageCount = 1;
};

namespace ReportPrinter {

// Called after each page printed with the pages printed and the pages to
// print; when it says no, the print stops.
using Step = std::function<bool(int printed, int total)>;

// The pages (from 0) of a report of pageCount pages that printer's range
// chooses: every page, or those of the range chosen in the print dialog.
QList<int> chosenPages(const QPrinter& printer, int pageCount);

// Prints the pages of an indexed report that the printer's range chooses,
// each footer still counting the whole report. A PDF file is written in
// place; a printer's pages are laid out into a private file beside the
// report, handed to its queue only once whole (PrintQueue), the file
// removed either way. A print that step stops sends nothing and leaves no
// file: false with *error empty. A file not written whole, a range outside
// the report or a job the queue refuses: false with the reason, nothing sent.
bool print(const ReportPages& pages, QPrinter& printer, QString* error, const Step& step = {});

// Prints a report as a job of window (platform/gui/Job: its controls but
// keepEnabled disabled, its close box refused): the rows not yet indexed are
// read first, then the pages printed, "Printing page n of N" sent after each.
// Cancelling the job stops it as above. The job's value: true when printed,
// false when cancelled; a failure carries its text.
Job* startPrint(QWidget* window, const ReportPages& pages, std::shared_ptr<QPrinter> printer,
                QList<QWidget*> keepEnabled);

// Called on the printing thread after each printed page; tests hold the
// print back with it.
void setPagePace(std::function<void()> pace);

// Prints a rich text page by page inside margins given in points from the
// paper's edges; no header or footer. A line never straddles two pages.
bool printRichText(const QTextDocument& text, QPrinter& printer, const QMarginsF& margins, QString* error);

} // namespace ReportPrinter

} // namespace Reports
