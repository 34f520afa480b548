#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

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
// every page, the footer on the last. Opening reads the rows once, block by
// block, and keeps only where each page begins, so a report of any length
// opens at once and costs the same memory.
//
//   QString error;
//   if (const auto pages = ReportPages::open(file, layout, &error))
//       browser->setHtml(pages->pageHtml(0));
class ReportPages {
public:
    static constexpr int RowsPerPage = 75;

    static std::optional<ReportPages> open(const QString& file, const ReportLayout& layout, QString* error);

    int pageCount() const { return int(m_pageStarts.size()); }
    // Page index (from 0) as a whole HTML document.
    QString pageHtml(int index) const;
    // True when the report's head carries the print style sheet (TD 60%, TH 70%).
    bool printStyle() const { return m_printStyle; }

private:
    bool ruled() const;
    // Whether the run wrote a repeat line just before this row (from 0).
    bool repeatBefore(qint64 row) const;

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
};

// A picture of a report page (the logo, the product picture): read from its
// absolute path; a picture that cannot be read, or a relative path, gives
// one transparent pixel, so the page shows nothing in its place.
QImage reportPicture(const QUrl& name);

} // namespace Reports
