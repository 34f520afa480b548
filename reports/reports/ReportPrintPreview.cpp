/*
 * Shows a report one printed page at a time and prints it on a background job. The constructor
 * builds the paging row, a scrolled picture of the paper and a progress row, then calls layOut and
 * showPage(0). layOut measures the pages on a PDF-format printer that copies the chosen printer's
 * resolution and page layout, so the picture never paints on the printer the job uses. print gets
 * the printer from the static choice or the print dialog, lays the pages out again and starts the
 * job; the job's progress feeds the bar, and its end comes back through endPrint, while reject
 * cancels a running job instead of closing.
 */
#include "reports/reports/ReportPrintPreview.h"

#include "platform/MessageBox.h"
#include "platform/gui/Job.h"
#include "reports/common/ProgramValues.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace Reports {

namespace {

// With the margin added in the constructor, the window is 620 + 60 = 680 pixels wide.
constexpr int PictureWidth = 620; // the paper's width on screen, in pixels

// A function-local static shared by every preview; while it is empty, print falls back to
// printDialog.
ReportPrintPreview::PrinterChoice& printerChoice()
{
    static ReportPrintPreview::PrinterChoice current;
    return current;
}

// True only when the user accepts; the dialog writes the user's settings, range included, into
// printer.
bool printDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* made = new QPushButton(text, parent);
    made->setObjectName(name);
    return made;
}

} // namespace

// print reads the choice on each call, so it also applies to previews already open; an empty
// function brings the dialog back.
void ReportPrintPreview::setPrinterChoice(PrinterChoice choice)
{
    printerChoice() = std::move(choice);
}

// m_printer is shared so that the print job's closure keeps it alive while it paints on it.
ReportPrintPreview::ReportPrintPreview(const ReportPages& pages, QWidget* parent)
    : QDialog(parent), m_pages(pages), m_printer(std::make_shared<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("ReportPrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    m_first = button(QStringLiteral("FirstPage"), QStringLiteral("<<"), this);
    m_previous = button(QStringLiteral("PreviousPage"), QStringLiteral("<"), this);
    m_pageNumber = new QLabel(this);
    m_pageNumber->setObjectName(QStringLiteral("PageNumber"));
    m_pageNumber->setAlignment(Qt::AlignCenter);
    m_next = button(QStringLiteral("NextPage"), QStringLiteral(">"), this);
    m_last = button(QStringLiteral("LastPage"), QStringLiteral(">>"), this);
    m_print = button(QStringLiteral("PrintButton"), QStringLiteral("Print..."), this);
    m_cancel = button(QStringLiteral("CancelButton"), QStringLiteral("Cancel"), this);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("PreviewPage"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("PrintProgress"));
    m_progress->setTextVisible(false);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("PrintStatus"));

    auto* paging = new QHBoxLayout;
    for (QPushButton* step : {m_first, m_previous})
        paging->addWidget(step);
    // Wide enough for the longest caption, so the buttons keep their places.
    m_pageNumber->setMinimumWidth(m_pageNumber->fontMetrics().horizontalAdvance(QStringLiteral("Page 00000 of 00000")));
    paging->addWidget(m_pageNumber);
    for (QPushButton* step : {m_next, m_last})
        paging->addWidget(step);
    paging->addStretch();
    paging->addWidget(m_print);
    paging->addWidget(m_cancel);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(m_picture);
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Dark);
    auto* printing = new QHBoxLayout;
    printing->addWidget(m_progress);
    printing->addWidget(m_status);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(paging);
    layout->addWidget(scroll);
    layout->addLayout(printing);
    m_progress->hide();
    resize(PictureWidth + 60, 820);

    // The step buttons may ask for a page out of range; showPage clamps it.
    connect(m_first, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(m_last, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
    connect(m_print, &QPushButton::clicked, this, &ReportPrintPreview::print);
    connect(m_cancel, &QPushButton::clicked, this, &ReportPrintPreview::reject);

    // layOut must come first: showPage and pageCount both read m_shown and m_printed.
    layOut();
    showPage(0);
}

void ReportPrintPreview::layOut()
{
    // m_printed keeps a reference to the current m_shown, so it is released before that printer is
    // replaced.
    m_printed.reset();
    // Only this printer's geometry is used; being PDF-format, it is not tied to a device.
    m_shown = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_shown->setOutputFormat(QPrinter::PdfFormat);
    m_shown->setResolution(m_printer->resolution());
    m_shown->setPageLayout(m_printer->pageLayout());
    // The rows per page are measured here, so pageCount stays fixed until the next layOut.
    m_printed = std::make_unique<PrintedReport>(m_pages, *m_shown);
}

ReportPrintPreview::~ReportPrintPreview() = default;

// Only the page shown is laid out, drawn on a picture of the paper.
void ReportPrintPreview::showPage(int page)
{
    // pageCount is at least 1, so the range is never empty: -1 becomes 0, and 7 in a 5-page report
    // becomes 4.
    m_page = std::clamp(page, 0, pageCount() - 1);
    const QRectF paper = m_shown->paperRect(QPrinter::DevicePixel);
    const QRectF area = m_shown->pageRect(QPrinter::DevicePixel);
    // For example, paper 9920 device pixels wide gives a scale of 0.0625, and a height of 14030
    // gives an 877-pixel picture.
    const qreal scale = PictureWidth / paper.width();
    QImage picture(PictureWidth, qRound(paper.height() * scale), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    // PrintedReport draws with the printable area's top left at the origin, so shifting by the
    // margin puts the page where it lands on the paper.
    painter.translate(area.topLeft() - paper.topLeft());
    m_printed->draw(painter, m_page);
    painter.end();
    m_picture->setPixmap(QPixmap::fromImage(picture));

    m_pageNumber->setText(QStringLiteral("Page %1 of %2").arg(m_page + 1).arg(pageCount()));
    m_first->setEnabled(m_page > 0);
    m_previous->setEnabled(m_page > 0);
    // The last index is pageCount() - 1, so Next and Last turn off once m_page + 1 reaches the
    // count.
    m_next->setEnabled(m_page + 1 < pageCount());
    m_last->setEnabled(m_page + 1 < pageCount());
}

void ReportPrintPreview::print()
{
    // While a job runs, a second Print does nothing.
    if (m_job)
        return;
    // Either way, the choice edits *m_printer in place.
    const bool chosen = printerChoice() ? printerChoice()(*m_printer) : printDialog(*m_printer, this);
    if (!chosen)
        return;
    // The printer chosen may have another paper: its pages are laid out anew.
    layOut();
    showPage(m_page);
    m_progress->setValue(0);
    m_progress->show();
    // N counts the pages the range picks from the fresh layout; for example, pages 2 to 3 of 5
    // give 2.
    m_status->setText(QStringLiteral("Printing page 0 of %1").arg(ReportPrinter::chosenPages(*m_printer, pageCount()).size()));
    // Everything but Print stays usable while the pages print.
    const QList<QWidget*> usable = {m_first, m_previous, m_pageNumber, m_next, m_last,
                                    m_picture, m_cancel, m_progress, m_status};
    // m_print is left out of the usable list, so the job disables it until it ends.
    m_job = ReportPrinter::startPrint(this, m_pages, m_printer, usable);
    connect(m_job, &Job::progressed, this, [this](qint64 done, qint64 total, const QString& text) {
        m_progress->setMaximum(int(total));
        m_progress->setValue(int(done));
        m_status->setText(text);
    });
    connect(m_job, &Job::finished, this, [this](const JobResult& result) {
        // Cleared first, so that a Cancel after this point closes the preview instead of
        // cancelling.
        m_job = nullptr;
        // A cancelled job ends as done(false) with no error; a failed one carries its error text.
        endPrint(result.ok && result.value.toBool(), result.error);
    });
}

void ReportPrintPreview::endPrint(bool printed, const QString& error)
{
    m_progress->hide();
    if (printed) {
        m_status->clear();
        accept();
        return;
    }
    // A cancel leaves the preview open with a status line; a failure clears the status and shows
    // the error in a message box instead.
    m_status->setText(error.isEmpty() ? QStringLiteral("Printing cancelled.") : QString());
    if (!error.isEmpty())
        MessageBox::show(QStringLiteral("The report could not be printed: ") + error, ReportsTitle,
                         MessageBox::Icon::Exclamation);
}

// Cancel (and Escape) stops a print under way; otherwise it closes the preview.
void ReportPrintPreview::reject()
{
    if (m_job) {
        // The preview stays open; the job's finished signal later reaches endPrint.
        m_job->cancel();
        return;
    }
    QDialog::reject();
}

} // namespace Reports
