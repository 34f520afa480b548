/*
 * Splits an HTML report file into viewer pages of 75 rows without holding the rows in memory.
 * Opening reads the head, column header and footer around the row bytes the layout gives, then
 * indexes lines until the third page begins. indexRows keeps only the byte offset where each page
 * starts and resumes from m_indexedTo. rowsHtml seeks to a page start, rereads its lines, skips
 * repeat header lines by the layout's rule or by their look, and wraps the rows in the head or
 * opening, the header, and the footer or a closing tag.
 */
#include "reports/reports/ReportPages.h"

#include "platform/Ansi.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <cstring>
#include <limits>

namespace Reports {

namespace {

// Closes every page but the last; the last gets the file's own footer instead.
const QByteArray PageEnd = "</TABLE></BODY></HTML>\r\n";
// Lines are read 1 MiB at a time, and goOn is asked once per block.
constexpr qint64 BlockBytes = 1 << 20;

// A repeated column header (or the plain style's empty repeat line) told by
// its look: blank, or header cells without data cells.
bool looksLikeRepeat(QByteArrayView line)
{
    const QByteArrayView trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return true;
    const QByteArray upper = trimmed.toByteArray().toUpper();
    // Upper-cased so that <th> and <TH> count alike; a line holding both TH and TD counts as a
    // row.
    return upper.contains("<TH") && !upper.contains("<TD");
}

// Calls each(offset, line) for every line of [begin, end) of the file, line
// ends included, reading it in large blocks. Stops (false) when goOn says
// no before a block or each returns false; true once the lines ran out.
template <class Each>
bool forEachLine(QFile& file, qint64 begin, qint64 end, const std::function<bool()>& goOn, Each each)
{
    file.seek(begin);
    QByteArray carry;
    qint64 carryAt = begin;
    qint64 position = begin;
    while (position < end) {
        if (goOn && !goOn())
            return false;
        const QByteArray read = file.read(std::min(BlockBytes, end - position));
        if (read.isEmpty())
            break;
        position += read.size();
        // A line cut off at the end of the previous block is joined to this block, so its offset
        // stays carryAt.
        const QByteArray block = carry.isEmpty() ? read : carry + read;
        const char* data = block.constData();
        qsizetype start = 0;
        while (const void* found = std::memchr(data + start, '\n', size_t(block.size() - start))) {
            // The length includes the LF. For example, the block "ab\r\ncd" gives the line
            // "ab\r\n" of 4 bytes, and "cd" is carried to the next block.
            const qsizetype length = static_cast<const char*>(found) - (data + start) + 1;
            if (!each(carryAt + start, QByteArrayView(data + start, length)))
                return false;
            start += length;
        }
        carryAt += start;
        carry = block.mid(start);
    }
    // A last piece without an LF, when the range or the file ends inside a line, is still passed
    // on as a line.
    return carry.isEmpty() || each(carryAt, QByteArrayView(carry));
}

} // namespace

bool ReportPages::repeatBefore(qint64 row) const
{
    const int first = m_layout.firstPageRows;
    const int next = m_layout.pageRows;
    if (first <= 0 || row < first)
        return false;
    // For example, firstPageRows 40 and pageRows 50 put repeats before rows 40, 90 and 140; with
    // pageRows 0 there is only one, before row 40.
    return next > 0 ? (row - first) % next == 0 : row == first;
}

bool ReportPages::ruled() const
{
    return m_layout.firstPageRows > 0;
}

std::optional<ReportPages> ReportPages::open(const QString& path, const ReportLayout& layout, QString* error)
{
    auto pages = openFirstPage(path, layout, error);
    if (pages)
        pages->indexRest();
    return pages;
}

std::optional<ReportPages> ReportPages::openFirstPage(const QString& path, const ReportLayout& layout,
                                                      QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    ReportPages pages;
    pages.m_file = path;
    pages.m_layout = layout;
    const qint64 size = file.size();
    // Row offsets that are missing or lie outside the file make the whole file one page, and no
    // rows are read.
    if (layout.rowsBegin <= 0 || layout.rowsEnd < layout.rowsBegin || layout.rowsEnd > size) {
        pages.m_wholeFile = true;
        pages.m_pageStarts = {0};
        // Only the first 4096 bytes are searched for the print style here.
        pages.m_printStyle = file.read(4096).toUpper().contains("TD{FONT-SIZE:60%;}");
        return pages;
    }
    const QByteArray head = file.read(layout.rowsBegin);
    const QByteArray upperHead = head.toUpper();
    // The column header begins at the last <TABLE before the rows; the opening keeps everything
    // through <BODY> (6 characters).
    const qint64 table = upperHead.lastIndexOf("<TABLE");
    const qint64 body = upperHead.indexOf("<BODY>");
    pages.m_head = head.left(table < 0 ? 0 : table);
    pages.m_header = head.mid(table < 0 ? 0 : table);
    pages.m_opening = body < 0 ? QByteArray() : head.left(body + 6);
    // The font the head opens for the report body (after its last table)
    // opens again on later pages, so every page reads alike.
    if (table > 0) {
        // The search starts after the last table that closes before the header, or after <BODY>
        // when that is later, so only fonts opened in the report body are copied.
        qint64 at = std::max(upperHead.lastIndexOf("</TABLE>", table), body);
        while ((at = upperHead.indexOf("<FONT", at)) >= 0 && at < table) {
            const qint64 end = upperHead.indexOf('>', at);
            if (end < 0 || end > table)
                break;
            pages.m_opening += head.mid(at, end - at + 1);
            // The next search begins at this tag's '>', so each FONT tag is copied once.
            at = end;
        }
    }
    pages.m_printStyle = upperHead.contains("TD{FONT-SIZE:60%;}");
    pages.m_rowsEnd = layout.rowsEnd;
    file.seek(layout.rowsEnd);
    pages.m_footer = file.readAll();
    pages.m_indexedTo = layout.rowsBegin;
    // Indexing stops once page 2 has begun, that is when pageCount exceeds 2.
    pages.indexRows(2, {});
    return pages;
}

bool ReportPages::indexRest(const std::function<bool()>& goOn)
{
    // With int's maximum as the stop page, indexing ends only at the rows' end or when goOn says
    // no.
    return indexed() || indexRows(std::numeric_limits<int>::max(), goOn);
}

bool ReportPages::indexRows(int stopAtPage, const std::function<bool()>& goOn)
{
    QFile file(m_file);
    const bool ended = !file.open(QIODevice::ReadOnly)
        || forEachLine(file, m_indexedTo, m_rowsEnd, goOn, [&](qint64 at, QByteArrayView line) {
               // Set before any skip, so a resumed call starts after this line whether it was a
               // row or a repeat.
               m_indexedTo = at + line.size();
               if (ruled()) {
                   // m_repeatSkipped lets the repeat before a row be skipped once; the next line,
                   // at the same row count, is then taken as the row itself.
                   if (repeatBefore(m_rowsIndexed) && m_repeatSkipped != m_rowsIndexed) {
                       m_repeatSkipped = m_rowsIndexed;
                       return true;
                   }
               } else if (looksLikeRepeat(line)) {
                   return true;
               }
               // A page begins at rows 0, 75, 150 and so on; its start is the offset of that row's
               // own line, past any repeat before it.
               if (m_rowsIndexed % RowsPerPage == 0)
                   m_pageStarts << at;
               ++m_rowsIndexed;
               return pageCount() <= stopAtPage;
           });
    // Rows that ran out before their end (a shortened file) end the index
    // with the pages found.
    if (ended)
        m_indexedTo = m_rowsEnd;
    // A report without rows still gets one page starting at rowsBegin, so page 0 shows the head,
    // header and footer.
    if (m_pageStarts.isEmpty() && indexed())
        m_pageStarts << m_layout.rowsBegin;
    return indexed();
}

QString ReportPages::pageHtml(int index) const
{
    if (index < 0 || index >= pageCount())
        return {};
    return rowsHtml(qint64(index) * RowsPerPage, RowsPerPage);
}

QString ReportPages::rowsHtml(qint64 first, qint64 count) const
{
    QFile file(m_file);
    // Row 0 is accepted even with no rows indexed, so an empty report still renders.
    if (first < 0 || (first > 0 && first >= m_rowsIndexed) || !file.open(QIODevice::ReadOnly))
        return {};
    if (m_wholeFile)
        return Ansi::toUnicode(file.readAll());
    // Later pages begin with the opening (up to <BODY> and its fonts) instead of the full head.
    QByteArray page = first == 0 ? m_head : m_opening;
    page += m_header;
    // Read from the start of the viewer page that holds row first, past
    // any repeat before it.
    qint64 row = first - first % RowsPerPage;
    // For example, first 100 reads from the start of page 1 (row 75) and drops rows 75 to 99 after
    // reading them.
    file.seek(m_pageStarts[int(row / RowsPerPage)]);
    // The page start already points past the repeat before its first row, so that first row line
    // must not be skipped as a repeat.
    qint64 repeatSkipped = row;
    const qint64 end = first + count;
    while (row < end && file.pos() < m_rowsEnd) {
        const QByteArray line = file.readLine();
        if (line.isEmpty())
            break;
        if (ruled()) {
            if (repeatBefore(row) && repeatSkipped != row) {
                repeatSkipped = row;
                continue;
            }
        } else if (looksLikeRepeat(line)) {
            continue;
        }
        if (row >= first)
            page += line;
        ++row;
    }
    // The footer ends the document only when these rows reach the last row of a fully indexed
    // report; otherwise PageEnd closes it.
    page += end >= m_rowsIndexed && indexed() ? m_footer : PageEnd;
    return Ansi::toUnicode(page);
}

QImage reportPicture(const QUrl& name)
{
    // A URL that is not a local file is tried by its text as a path.
    const QString path = name.isLocalFile() ? name.toLocalFile() : name.toString();
    const QImage image = QFileInfo(path).isAbsolute() ? QImage(path) : QImage();
    if (!image.isNull())
        return image;
    QImage nothing(1, 1, QImage::Format_ARGB32);
    nothing.fill(Qt::transparent);
    return nothing;
}

} // namespace Reports
