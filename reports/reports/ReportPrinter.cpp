#include "reports/reports/ReportPrinter.h"

#include "platform/gui/Job.h"
#include "reports/reports/PrintQueue.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QImage>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace Reports {

namespace {

constexpr qreal BodyPoints = 10.0;

// A page's document, with its pictures read as the viewer reads them.
class ReportDocument : public QTextDocument {
public:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type != QTextDocument::ImageResource)
            return {};
        return reportPicture(name);
    }
};

// Draws one page of a document laid out in pages of size, the page's top
// left corner at origin. drawContents clips the painter to the page, so the
// lines of a neighbouring page that the layout also draws stay unseen.
void drawPage(QPainter& painter, QTextDocument& document, int page, const QPointF& origin, const QSizeF& size)
{
    painter.save();
    painter.translate(origin.x(), origin.y() - page * size.height());
    document.drawContents(&painter, QRectF(0, page * size.height(), size.width(), size.height()));
    painter.restore();
}

std::function<void()>& pagePace()
{
    static std::function<void()> current;
    return current;
}

// Whether a PDF file Qt wrote is whole: it ends with the trailer's end
// mark, the last thing written (a failed write is not reported otherwise).
bool wholePdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16 || !file.seek(file.size() - 16))
        return false;
    return file.read(16).trimmed().endsWith("%%EOF");
}

} // namespace

namespace ReportPrinter {

namespace {

// Draws the pages chooser's range picks into target's PDF file, step
// asked after each. A file cancelled or not written whole is removed.
bool writePdf(const ReportPages& pages, QPrinter& target, const QPrinter& chooser, QString* error,
              const Step& step)
{
    const QString file = target.outputFileName();
    const PrintedReport report(pages, target);
    const QList<int> chosen = chosenPages(chooser, report.pageCount());
    if (chosen.isEmpty()) {
        *error = QStringLiteral("the pages chosen are not in the report, which has %1").arg(report.pageCount());
        return false;
    }
    QPainter painter;
    if (!painter.begin(&target)) {
        *error = QStringLiteral("the printer could not be started");
        return false;
    }
    bool goOn = true;
    for (qsizetype i = 0; goOn && i < chosen.size(); ++i) {
        if (i > 0)
            target.newPage();
        report.draw(painter, chosen[i]);
        goOn = !step || step(int(i + 1), int(chosen.size()));
    }
    const bool ended = painter.end();
    if (goOn && ended && wholePdf(file))
        return true;
    QFile::remove(file);
    if (goOn)
        *error = QStringLiteral("the file %1 could not be written whole").arg(file);
    else
        error->clear();
    return false;
}

} // namespace

} // namespace ReportPrinter

PrintedReport::PrintedReport(const ReportPages& pages, QPrinter& printer)
    : m_pages(pages), m_printer(printer)
{
    printer.setFullPage(false);
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    m_footerHeight = printer.resolution() * 0.4;
    m_page = QSizeF(area.width(), area.height() - m_footerHeight);
    const qint64 rows = pages.rowCount();
    if (rows < 2) {
        m_firstRows = m_rows = std::max<qint64>(rows, 1);
        return;
    }
    // A row's height from a sample of rows that stops short of the last,
    // whose page adds the report's footer.
    const qint64 sample = std::min<qint64>(rows - 1, ReportPages::RowsPerPage);
    const qreal firstHead = heightOf(pages.rowsHtml(0, 0));
    const qreal laterHead = heightOf(pages.rowsHtml(1, 0));
    const qreal row = std::max<qreal>(1, (heightOf(pages.rowsHtml(0, sample)) - firstHead) / qreal(sample));
    m_firstRows = std::max<qint64>(1, qint64((m_page.height() - firstHead) / row));
    m_rows = std::max<qint64>(1, qint64((m_page.height() - laterHead) / row));
    m_pageCount = rows <= m_firstRows ? 1 : 1 + int((rows - m_firstRows + m_rows - 1) / m_rows);
}

std::unique_ptr<QTextDocument> PrintedReport::layOut(const QString& html) const
{
    auto document = std::make_unique<ReportDocument>();
    document->documentLayout()->setPaintDevice(&m_printer);
    QFont font = document->defaultFont();
    font.setPointSizeF(BodyPoints);
    document->setDefaultFont(font);
    if (m_pages.printStyle())
        document->setDefaultStyleSheet(QStringLiteral("td { font-size: %1pt; } th { font-size: %2pt; }")
                                           .arg(BodyPoints * 0.6)
                                           .arg(BodyPoints * 0.7));
    document->setHtml(html);
    document->setTextWidth(m_page.width());
    return document;
}

qreal PrintedReport::heightOf(const QString& html) const
{
    return layOut(html)->size().height();
}

void PrintedReport::draw(QPainter& painter, int page) const
{
    const qint64 first = page == 0 ? 0 : m_firstRows + qint64(page - 1) * m_rows;
    const auto document = layOut(m_pages.rowsHtml(first, page == 0 ? m_firstRows : m_rows));
    const QSizeF size = document->size();
    const qreal scale = std::min({1.0, m_page.width() / size.width(), m_page.height() / size.height()});
    painter.save();
    painter.scale(scale, scale);
    document->drawContents(&painter, QRectF(QPointF(0, 0), size));
    painter.restore();

    // In the printer's pixels, so the footer keeps its size on any painter.
    QFont footerFont = painter.font();
    footerFont.setPixelSize(qRound(8 * m_printer.resolution() / 72.0));
    painter.save();
    painter.setFont(footerFont);
    painter.drawText(QRectF(0, m_page.height(), m_page.width(), m_footerHeight), Qt::AlignCenter,
                     QStringLiteral("Page %1 of %2").arg(page + 1).arg(m_pageCount));
    painter.restore();
}

namespace ReportPrinter {

QList<int> chosenPages(const QPrinter& printer, int pageCount)
{
    const bool range = printer.printRange() == QPrinter::PageRange && !printer.pageRanges().isEmpty();
    QList<int> chosen;
    for (int page = 0; page < pageCount; ++page)
        if (!range || printer.pageRanges().contains(page + 1))
            chosen << page;
    return chosen;
}

bool print(const ReportPages& pages, QPrinter& printer, QString* error, const Step& step)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return writePdf(pages, printer, printer, error, step);
    // A printer gets the pages only once all are laid out: into a private
    // file beside the report, handed to its queue whole, removed either way.
    const QString folder = QFileInfo(pages.file()).absolutePath();
    QTemporaryFile spool(QDir(folder).filePath(QStringLiteral("print-XXXXXX.pdf")));
    if (!spool.open()) {
        *error = QStringLiteral("the print file could not be made in %1: %2").arg(folder, spool.errorString());
        return false;
    }
    spool.close();
    QPrinter file(QPrinter::HighResolution);
    file.setOutputFormat(QPrinter::PdfFormat);
    file.setOutputFileName(spool.fileName());
    file.setResolution(printer.resolution());
    file.setPageLayout(printer.pageLayout());
    file.setColorMode(printer.colorMode());
    file.setDocName(printer.docName());
    return writePdf(pages, file, printer, error, step) && PrintQueue::submit(printer, spool.fileName(), error);
}

Job* startPrint(QWidget* window, const ReportPages& pages, std::shared_ptr<QPrinter> printer,
                QList<QWidget*> keepEnabled)
{
    return Job::start(
        window,
        [report = pages, printer, pace = pagePace()](JobContext& context) mutable {
            if (!report.indexRest([&context] { return !context.cancelled(); }))
                return JobResult::done(false);
            QString error;
            const bool printed = print(report, *printer, &error, [&](int done, int total) {
                context.progress(done, total, QStringLiteral("Printing page %1 of %2").arg(done).arg(total));
                if (pace)
                    pace();
                return !context.cancelled();
            });
            if (!printed && !error.isEmpty())
                return JobResult::failed(error);
            return JobResult::done(printed);
        },
        std::move(keepEnabled));
}

void setPagePace(std::function<void()> pace)
{
    pagePace() = std::move(pace);
}

bool printRichText(const QTextDocument& text, QPrinter& printer, const QMarginsF& margins, QString* error)
{
    // Margins count from the paper's edges, not from the printable area.
    printer.setFullPage(true);
    const qreal perPoint = printer.resolution() / 72.0;
    const QRectF box = printer.paperRect(QPrinter::DevicePixel).marginsRemoved(margins * perPoint);
    if (box.width() < 1 || box.height() < 1) {
        *error = QStringLiteral("the margins leave no room on the page");
        return false;
    }
    const std::unique_ptr<QTextDocument> document(text.clone());
    document->documentLayout()->setPaintDevice(&printer);
    document->setDocumentMargin(0); // the margins are the caller's
    document->setPageSize(box.size());

    QPainter painter;
    if (!painter.begin(&printer)) {
        *error = QStringLiteral("the printer could not be started");
        return false;
    }
    for (int page = 0; page < document->pageCount(); ++page) {
        if (page > 0)
            printer.newPage();
        drawPage(painter, *document, page, box.topLeft(), box.size());
    }
    painter.end();
    return true;
}

} // namespace ReportPrinter

} // namespace Reports
