#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QImage;
class QUrl;

namespace Reports {

// Where the rows of a report file lie: byte offsets of the first row line
// and of the line after the last row. Both 0 when unknown: the whole file is
// then one page.
// When the run repeated its column header between the rows (one line each
// time), firstPageRows and pageRows say after how many rows: the first
// repeat follows row firstPageRows, each later one pageRows rows further.
// 0 when the run gives no such rule: a repeat line is then told by its look
// (blank, or header cells only).
struct ReportLayout {
    qint64 rowsBegin = 0;
    qint64 rowsEnd = 0;
    int firstPageRows = 0;
    int pageRows = 0;
};

// An HTML report file cut into pages of rows for the viewer and the
// printer: the report's head on the first page only, its column header on
// every page, the footer on the last. The rows are read once, block by
// block, keeping only where each page begins, so a report of any length
// costs the same memory. openFirstPage reads no further than the first two
// pages need, so the first shows at once whatever the report's length;
// indexRest reads the other rows after (on a worker thread, on a copy,
// while the first page shows).
//
//   QString error;
//   if (const auto pages = ReportPages::open(file, layout, &error))
//       browser->setHtml(pages->pageHtml(0));
class ReportPages {
public:
    static constexpr int RowsPerPage = 75;

    // The report with every page indexed.
    static std::optional<ReportPages> open(const QString& file, const ReportLayout& layout, QString* error);
    // The report with its rows read only as far as the third page's first
    // row: the first two pages can be shown, each known to be the last or not.
    static std::optional<ReportPages> openFirstPage(const QString& file, const ReportLayout& layout,
                                                    QString* error);

    // Reads the rows past those indexed, block by block. goOn is asked
    // before each block; when it says no, the reading stops (false) and a
    // later call goes on from there.
    bool indexRest(const std::function<bool()>& goOn = {});
    // Whether every page is indexed: pageCount() is then the report's.
    bool indexed() const { return m_indexedTo >= m_rowsEnd; }

    // The pages indexed so far.
    int pageCount() const { return int(m_pageStarts.size()); }
    // Whether page index reads as it will stay: where the page after it
    // begins is known, or every page is indexed.
    bool hasPage(int index) const { return index < pageCount() - 1 || (indexed() && index < pageCount()); }
    // Page index (from 0) as a whole HTML document; the last page (with the
    // footer) only once indexed().
    QString pageHtml(int index) const;
    // The report file read.
    QString file() const { return m_file; }
    // The rows indexed so far (from 0, repeat lines not counted).
    qint64 rowCount() const { return m_rowsIndexed; }
    // count rows from row first as a whole HTML document, as a page is: the
    // head when first is 0, the column header, the footer when they reach
    // the last row of an indexed report. Empty past the rows.
    QString rowsHtml(qint64 first, qint64 count) const;
    // True when the report's head carries the print style sheet (TD 60%, TH 70%).
    bool printStyle() const { return m_printStyle; }

private:
    bool ruled() const;
    // Whether the run wrote a repeat line just before this row (from 0).
    bool repeatBefore(qint64 row) const;
    // Indexes the rows from m_indexedTo; stops after a line that begins
    // page stopAtPage (from 0), or when goOn says no (false).
    bool indexRows(int stopAtPage, const std::function<bool()>& goOn);

    QString m_file;
    QByteArray m_head;    // everything before the column header's table
    QByteArray m_opening; // the document up to its body, for later pages
    QByteArray m_header;  // the report table's opening and column header row
    QByteArray m_footer;  // from the row end to the file's end
    qint64 m_rowsEnd = 0;
    ReportLayout m_layout;
    bool m_wholeFile = false;
    bool m_printStyle = false;
    QList<qint64> m_pageStarts;
    // How far the rows are indexed: the line to read next, the rows passed,
    // and the row whose repeat line was passed (-1: none).
    qint64 m_indexedTo = 0;
    qint64 m_rowsIndexed = 0;
    qint64 m_repeatSkipped = -1;
};

// A picture of a report page (the logo, the product picture): read from its
// absolute path; a picture that cannot be read, or a relative path, gives
// one transparent pixel, so the page shows nothing in its place.
QImage reportPicture(const QUrl& name);

} // namespace Reports
