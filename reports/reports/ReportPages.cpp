#include "reports/reports/ReportPages.h"

#include "platform/Ansi.h"

#include <QFile>

namespace {

const QByteArray PageEnd = "</TABLE></BODY></HTML>\r\n";

// A repeated column header (or the plain style's empty repeat line), not a row.
bool isRepeat(const QByteArray& line)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return true;
    const QByteArray upper = trimmed.toUpper();
    return upper.contains("<TH") && !upper.contains("<TD");
}

} // namespace

std::optional<ReportPages> ReportPages::open(const QString& path, const ReportLayout& layout, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    ReportPages pages;
    pages.m_file = path;
    const qint64 size = file.size();
    if (layout.rowsBegin <= 0 || layout.rowsEnd < layout.rowsBegin || layout.rowsEnd > size) {
        pages.m_wholeFile = true;
        pages.m_pageStarts = {0};
        pages.m_printStyle = file.read(4096).toUpper().contains("TD{FONT-SIZE:60%;}");
        return pages;
    }
    const QByteArray head = file.read(layout.rowsBegin);
    const QByteArray upperHead = head.toUpper();
    const qint64 table = upperHead.lastIndexOf("<TABLE");
    const qint64 body = upperHead.indexOf("<BODY>");
    pages.m_head = head.left(table < 0 ? 0 : table);
    pages.m_header = head.mid(table < 0 ? 0 : table);
    pages.m_opening = body < 0 ? QByteArray() : head.left(body + 6);
    pages.m_printStyle = upperHead.contains("TD{FONT-SIZE:60%;}");
    pages.m_rowsEnd = layout.rowsEnd;
    file.seek(layout.rowsEnd);
    pages.m_footer = file.readAll();

    // One pass over the rows, keeping where each page's first row begins.
    file.seek(layout.rowsBegin);
    qint64 rows = 0;
    while (file.pos() < layout.rowsEnd) {
        const qint64 at = file.pos();
        const QByteArray line = file.readLine();
        if (line.isEmpty())
            break;
        if (isRepeat(line))
            continue;
        if (rows % RowsPerPage == 0)
            pages.m_pageStarts << at;
        ++rows;
    }
    if (pages.m_pageStarts.isEmpty())
        pages.m_pageStarts << layout.rowsBegin;
    return pages;
}

QString ReportPages::pageHtml(int index) const
{
    QFile file(m_file);
    if (index < 0 || index >= pageCount() || !file.open(QIODevice::ReadOnly))
        return {};
    if (m_wholeFile)
        return Ansi::toUnicode(file.readAll());
    QByteArray page = index == 0 ? m_head : m_opening;
    page += m_header;
    file.seek(m_pageStarts[index]);
    int rows = 0;
    while (rows < RowsPerPage && file.pos() < m_rowsEnd) {
        const QByteArray line = file.readLine();
        if (line.isEmpty())
            break;
        if (isRepeat(line))
            continue;
        page += line;
        ++rows;
    }
    page += index == pageCount() - 1 ? m_footer : PageEnd;
    return Ansi::toUnicode(page);
}
