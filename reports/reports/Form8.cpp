#include "reports/reports/Form8.h"

#include "ui_Form8.h"

#include "reports/common/Navigation.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/WindowPlacement.h"
#include "reports/common/WorkFolder.h"
#include "reports/reports/ReportPrinter.h"
#include "shared/AccessLog.h"
#include "shared/Rights.h"

#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QUrl>
#include <QtDebug>

namespace Reports {

namespace {

// Pixels a laid-out page may overrun the view by through rounding.
constexpr int RoundingSlack = 2;

Form8::Preview& preview()
{
    static Form8::Preview current;
    return current;
}

bool previewDialog(QPrinter& printer, const std::function<void(QPrinter*)>& paint)
{
    QPrintPreviewDialog dialog(&printer);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

ReportBrowser::ReportBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    // Bordered tables of 100% can come out a pixel wider than the view,
    // which alone would show a horizontal scroll bar: it shows only for a
    // page that is really wider (many columns in a narrow window).
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        setHorizontalScrollBarPolicy(maximum > RoundingSlack ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    });
}

QVariant ReportBrowser::loadResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource)
        return {};
    return reportPicture(name);
}

void Form8::setPreview(Preview next)
{
    preview() = std::move(next);
}

Form8::Form8(Session& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_ui(std::make_unique<Ui::Form8>())
{
    m_ui->setupUi(this);
    WindowPlacement::manage(this);
    m_ui->Command2->hide();

    // The wait panel covers the browser until the first page shows.
    QPalette white = m_ui->Frame1->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_ui->Frame1->setPalette(white);
    m_ui->Label3->hide();

    m_ui->Command1->setVisible(m_session.AccessRights.HasRight(Right::PrintReport));
    connect(m_ui->Command1, &QPushButton::clicked, this, &Form8::printReport);
    connectCloseButton(m_ui->Command4, this);
    connect(m_ui->Command5, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(m_ui->Command6, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_ui->Command7, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(m_ui->Command8, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
    showPage(0);
    returnsToMainMenu(this);
}

Form8::~Form8()
{
    if (!m_file.isEmpty())
        QFile::remove(m_file);
    if (!m_runFolder.isEmpty())
        WorkFolder::release(m_runFolder);
}

void Form8::showReport(const QString& file, const QString& runFolder, const ReportLayout& layout)
{
    m_file = file;
    m_runFolder = runFolder;
    if (!runFolder.isEmpty())
        WorkFolder::hold(runFolder);
    QString error;
    m_pages = ReportPages::open(file, layout, &error);
    if (!m_pages) {
        m_ui->Label3->show(); // stays on the panel: there is nothing to show
        m_ui->Frame1->show();
        return;
    }
    showPage(0);
    m_ui->Frame1->hide();
}

void Form8::showPage(int index)
{
    const int count = pageCount();
    if (count > 0) {
        m_page = std::clamp(index, 0, count - 1);
        m_ui->WebBrowser1->setHtml(m_pages->pageHtml(m_page));
    }
    m_ui->Label4->setText(QStringLiteral("Page %1 of %2").arg(count > 0 ? m_page + 1 : 0).arg(count));
    m_ui->Command5->setEnabled(m_page > 0);
    m_ui->Command6->setEnabled(m_page > 0);
    m_ui->Command7->setEnabled(m_page + 1 < count);
    m_ui->Command8->setEnabled(m_page + 1 < count);
}

void Form8::printReport()
{
    if (!m_session.AccessRights.HasRight(Right::PrintReport) || !m_pages)
        return;
    QPrinter printer(QPrinter::HighResolution);
    const auto paint = [this](QPrinter* target) {
        QString error;
        if (!ReportPrinter::print(*m_pages, *target, &error))
            qWarning() << "The report could not be printed:" << error;
    };
    const bool printed = preview() ? preview()(printer, paint) : previewDialog(printer, paint);
    if (!printed)
        return;
    QString error;
    if (!writeAccessLogRow(m_session.LoggedInUser, AccessLogEvent::ReportPrinted, &error))
        qWarning() << "The audit row \"Report Printed\" could not be written:" << error;
}

void Form8::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_ui->Frame1->setGeometry(m_ui->WebBrowser1->geometry());
    m_ui->Label3->resize(m_ui->Frame1->width(), m_ui->Label3->sizeHint().height());
    m_ui->Frame1->raise();
}

} // namespace Reports
