#include "reports/reports/Form8.h"

#include "reports/common/Navigation.h"
#include "reports/common/Session.h"
#include "reports/common/WindowPlacement.h"
#include "reports/common/WorkFolder.h"
#include "reports/reports/ReportPrinter.h"
#include "shared/AccessLog.h"
#include "shared/Database.h"
#include "shared/WindowHelpers.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// Right 7: Report View > Print Report.
constexpr int PrintRight = 7;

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

QPushButton* button(QWidget* parent, const char* name, const char* caption, const char* tip = nullptr)
{
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    if (tip)
        b->setToolTip(QString::fromUtf8(tip));
    return b;
}

} // namespace

ReportBrowser::ReportBrowser(QWidget* parent) : QTextBrowser(parent)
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

Form8::Form8(Session& session, QWidget* parent) : QWidget(parent), m_session(session)
{
    InitCommonControlsVB();
    setWindowTitle(QStringLiteral("Orvane Reports Tool - Report Output"));
    resize(900, 640);
    WindowPlacement::manage(this);

    auto* layout = new QVBoxLayout(this);
    m_browser = new ReportBrowser;
    m_browser->setObjectName(QStringLiteral("WebBrowser1"));
    layout->addWidget(m_browser, 1);

    auto* row = new QHBoxLayout;
    m_first = button(this, "Command5", "|<", "First page");
    m_previous = button(this, "Command6", "<", "Previous page");
    m_pageText = new QLabel(this);
    m_pageText->setObjectName(QStringLiteral("Label4"));
    m_next = button(this, "Command7", ">", "Next page");
    m_last = button(this, "Command8", ">|", "Last page");
    for (QPushButton* b : {m_first, m_previous, m_next, m_last})
        b->setFixedWidth(36);
    row->addWidget(m_first);
    row->addWidget(m_previous);
    row->addWidget(m_pageText);
    row->addWidget(m_next);
    row->addWidget(m_last);
    row->addStretch();
    auto* pdf = button(this, "Command2", "Export As PDF");
    pdf->hide();
    pdf->setEnabled(false);
    m_print = button(this, "Command1", "Print Report", "Click here to print this report");
    auto* close = button(this, "Command4", "Close", "Click here to close");
    row->addWidget(pdf);
    row->addWidget(m_print);
    row->addWidget(close);
    layout->addLayout(row);

    // The wait panel covers the browser until the first page shows.
    m_wait = new QFrame(this);
    m_wait->setObjectName(QStringLiteral("Frame1"));
    m_wait->setAutoFillBackground(true);
    QPalette white = m_wait->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_wait->setPalette(white);
    auto* waitLayout = new QVBoxLayout(m_wait);
    auto* label1 = new QLabel(QStringLiteral("Please Wait..."));
    label1->setObjectName(QStringLiteral("Label1"));
    QFont big = label1->font();
    big.setPointSize(18);
    big.setBold(true);
    label1->setFont(big);
    auto* label2 = new QLabel(QStringLiteral("Your report is being displayed"));
    label2->setObjectName(QStringLiteral("Label2"));
    m_failed = new QLabel(QStringLiteral("Report Failed to Load!"), m_wait);
    m_failed->setObjectName(QStringLiteral("Label3"));
    m_failed->setFont(big);
    m_failed->setStyleSheet(QStringLiteral("color: red;"));
    m_failed->move(0, 0);
    m_failed->hide();
    waitLayout->addStretch();
    waitLayout->addWidget(label1, 0, Qt::AlignHCenter);
    waitLayout->addWidget(label2, 0, Qt::AlignHCenter);
    waitLayout->addStretch();

    m_print->setVisible(m_session.AccessRights.HasRight(PrintRight));
    connect(m_print, &QPushButton::clicked, this, &Form8::printReport);
    connectCloseButton(close, this);
    connect(m_first, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(m_last, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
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
        m_failed->show();   // stays on the panel: there is nothing to show
        m_wait->show();
        return;
    }
    showPage(0);
    m_wait->hide();
}

void Form8::showPage(int index)
{
    const int count = pageCount();
    if (count > 0) {
        m_page = std::clamp(index, 0, count - 1);
        m_browser->setHtml(m_pages->pageHtml(m_page));
    }
    m_pageText->setText(QStringLiteral("Page %1 of %2").arg(count > 0 ? m_page + 1 : 0).arg(count));
    m_first->setEnabled(m_page > 0);
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < count);
    m_last->setEnabled(m_page + 1 < count);
}

void Form8::printReport()
{
    if (!m_session.AccessRights.HasRight(PrintRight) || !m_pages)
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
    if (!OpenDatabase(&error) || !WriteAccessLog(m_session.LoggedInUser, QStringLiteral("Report Printed"), &error))
        qWarning() << "The audit row \"Report Printed\" could not be written:" << error;
    CloseDatabase();
}

void Form8::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_wait->setGeometry(m_browser->geometry());
    m_failed->resize(m_wait->width(), m_failed->sizeHint().height());
    m_wait->raise();
}
