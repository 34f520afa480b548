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
            painter.save();
            painter.translate(0, -page * size.height());
            const QRectF clip(0, page * size.height(), size.width(), size.height());
            document->drawContents(&painter, clip);
            painter.restore();
            painter.setFont(footerFont);
            painter.drawText(QRectF(0, size.height(), size.width(), footerHeight), Qt::AlignCenter,
                             QStringLiteral("Page %1 of %2").arg(printed).arg(total));
        }
    }
    painter.end();
    return true;
}

} // namespace ReportPrinter

} // namespace Reports
