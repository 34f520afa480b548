#include "reports/reports/Form8.h"

#include "ui_Form8.h"

#include "platform/gui/Job.h"
#include "reports/common/Navigation.h"
#include "reports/common/Session.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/WindowPlacement.h"
#include "reports/common/WorkFolder.h"
#include "reports/reports/ReportPrintPreview.h"
#include "shared/AccessLog.h"
#include "shared/Rights.h"

#include <QFile>
#include <QScrollBar>
#include <QUrl>
#include <QtDebug>

#include <utility>

namespace Reports {

namespace {

// Pixels a laid-out page may overrun the view by through rounding.
constexpr int RoundingSlack = 2;

std::function<void()>& indexPace()
{
    static std::function<void()> current;
    return current;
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

void Form8::setIndexPace(std::function<void()> pace)
{
    indexPace() = std::move(pace);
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
    connect(m_ui->Command8, &QPushButton::clicked, this,
            [this] { whenIndexed([this] { showPage(pageCount() - 1); }); });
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
    m_pages = ReportPages::openFirstPage(file, layout, &error);
    if (!m_pages) {
        m_ui->Label3->show(); // stays on the panel: there is nothing to show
        m_ui->Frame1->show();
        return;
    }
    showPage(0);
    m_ui->Frame1->hide();
    if (!m_pages->indexed())
        indexInBackground();
}

// The rows past the first pages are indexed on a worker, into a copy of
// the pages, so the first page shows and the window answers meanwhile; the
// window takes the whole index when it is done.
void Form8::indexInBackground()
{
    auto indexing = std::make_shared<ReportPages>(*m_pages);
    Job* job = Job::startInBackground(this, [indexing, pace = indexPace()](JobContext& context) {
        indexing->indexRest([&pace, &context] {
            if (pace)
                pace();
            return !context.cancelled();
        });
        return JobResult::done();
    });
    connect(job, &Job::finished, this, [this, indexing] {
        m_pages = std::move(*indexing);
        const std::function<void()> then = std::exchange(m_afterIndex, nullptr);
        unsetCursor();
        showPaging();
        if (then)
            then();
    });
}

void Form8::whenIndexed(std::function<void()> then)
{
    if (!m_pages || m_pages->indexed()) {
        then();
        return;
    }
    m_afterIndex = std::move(then);
    setCursor(Qt::BusyCursor);
    showPaging();
}

void Form8::showPage(int index)
{
    if (m_pages && !m_pages->hasPage(index)) {
        whenIndexed([this, index] { showPage(index); });
        return;
    }
    const int count = pageCount();
    if (count > 0) {
        m_page = std::clamp(index, 0, count - 1);
        m_ui->WebBrowser1->setHtml(m_pages->pageHtml(m_page));
    }
    showPaging();
}

// The page count shows as "..." until every page is indexed; Next and Last
// then go on to pages not indexed yet, which show once they are.
void Form8::showPaging()
{
    const int count = pageCount();
    const bool indexing = m_pages && !m_pages->indexed();
    const bool waiting = bool(m_afterIndex);
    const QString total = indexing ? QStringLiteral("\u2026") : QString::number(count);
    m_ui->Label4->setText(QStringLiteral("Page %1 of %2").arg(count > 0 ? m_page + 1 : 0).arg(total));
    m_ui->Command5->setEnabled(!waiting && m_page > 0);
    m_ui->Command6->setEnabled(!waiting && m_page > 0);
    m_ui->Command7->setEnabled(!waiting && (indexing || m_page + 1 < count));
    m_ui->Command8->setEnabled(!waiting && (indexing || m_page + 1 < count));
    m_ui->Command1->setEnabled(!waiting);
}

void Form8::printReport()
{
    if (!m_session.AccessRights.HasRight(Right::PrintReport) || !m_pages)
        return;
    if (!m_pages->indexed()) {
        whenIndexed([this] { printReport(); });
        return;
    }
    // Window-modal, so the viewer keeps painting while its preview prints.
    auto* preview = new ReportPrintPreview(*m_pages, this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    connect(preview, &QDialog::accepted, this, [this] {
        QString error;
        if (!writeAccessLogRow(m_session.LoggedInUser, AccessLogEvent::ReportPrinted, &error))
            qWarning().noquote() << error;
    });
    preview->open();
}

void Form8::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_ui->Frame1->setGeometry(m_ui->WebBrowser1->geometry());
    m_ui->Label3->resize(m_ui->Frame1->width(), m_ui->Label3->sizeHint().height());
    m_ui->Frame1->raise();
}

} // namespace Reports
