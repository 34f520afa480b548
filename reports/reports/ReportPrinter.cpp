#include "reports/reports/ReportPrinter.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrinter>
#include <QImage>
#include <QTextDocument>
#include <QUrl>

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

std::unique_ptr<ReportDocument> layOut(const ReportPages& pages, int index, QPrinter& printer, const QSizeF& size)
{
    auto document = std::make_unique<ReportDocument>();
    document->documentLayout()->setPaintDevice(&printer);
    QFont font = document->defaultFont();
    font.setPointSizeF(BodyPoints);
    document->setDefaultFont(font);
    if (pages.printStyle())
        document->setDefaultStyleSheet(QStringLiteral("td { font-size: %1pt; } th { font-size: %2pt; }")
                                           .arg(BodyPoints * 0.6)
                                           .arg(BodyPoints * 0.7));
    document->setHtml(pages.pageHtml(index));
    document->setPageSize(size);
    return document;
}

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

} // namespace

namespace ReportPrinter {

bool print(const ReportPages& pages, QPrinter& printer, QString* error)
{
    printer.setFullPage(false);
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const qreal footerHeight = printer.resolution() * 0.4;
    const QSizeF size(area.width(), area.height() - footerHeight);

    // The total is needed on every page's footer: count first.
    int total = 0;
    for (int index = 0; index < pages.pageCount(); ++index)
        total += layOut(pages, index, printer, size)->pageCount();

    QPainter painter;
    if (!painter.begin(&printer)) {
        *error = QStringLiteral("the printer could not be started");
        return false;
    }
    QFont footerFont = painter.font();
    footerFont.setPointSizeF(8);
    int printed = 0;
    for (int index = 0; index < pages.pageCount(); ++index) {
        const auto document = layOut(pages, index, printer, size);
        for (int page = 0; page < document->pageCount(); ++page) {
            if (printed > 0)
                printer.newPage();
            ++printed;
            drawPage(painter, *document, page, {0, 0}, size);
            painter.setFont(footerFont);
            painter.drawText(QRectF(0, size.height(), size.width(), footerHeight), Qt::AlignCenter,
                             QStringLiteral("Page %1 of %2").arg(printed).arg(total));
        }
    }
    painter.end();
    return true;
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
