/*
 * Runs the statistics main window: the menu items beside a Call Stats panel with the call-record
 * count, a graph box with axis lines and an empty chart. The constructor lays out the panel,
 * filters the events of Frame1 and Label13, and starts Timer2, whose first timeout runs
 * refreshStats. eventFilter turns moves on item captions into highlights and left releases into
 * opening the item, and makes Label13 a refresh link. refreshStats counts the records through
 * onSharedDatabase behind the Frame2 wait panel.
 */
#include "reports/shell/Form18.h"

#include "ui_Form18.h"

#include "platform/MessageBox.h"
#include "reports/common/Artwork.h"
#include "reports/common/PictureBox.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/WindowHeader.h"
#include "reports/shell/CallStats.h"

#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QValueAxis>

namespace Reports {

namespace {

// The "Call Stats" panel's width.
constexpr int StatsWidth = 369;

const QColor Blue(0, 0, 255);

bool isLeftRelease(QEvent* event)
{
    return event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

// The chart: given no data by this window, so it shows its empty grid.
QChart* emptyChart()
{
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    for (Qt::Alignment side : {Qt::AlignBottom, Qt::AlignLeft}) {
        auto* axis = new QValueAxis;
        axis->setRange(0, 100);
        axis->setTickCount(5);
        axis->setLabelFormat(QStringLiteral("%d"));
        QFont font = axis->labelsFont();
        font.setPointSizeF(6.5);
        axis->setLabelsFont(font);
        axis->setGridLineColor(QColor(222, 226, 232));
        chart->addAxis(axis, side);
    }
    return chart;
}

// A figure stands after its caption, however wide the caption's font makes it.
void placeFigure(QLabel* caption, QLabel* figure, int x)
{
    // adjustSize runs first, so the geometry fits the caption's text. For example, a caption
    // ending at x 250 with x 208 gives left = max(208, 256) = 256 and a width of 369 - 256 - 8 =
    // 105.
    caption->adjustSize();
    const int left = qMax(x, caption->geometry().right() + 6);
    figure->setGeometry(left, caption->y(), StatsWidth - left - 8, caption->height());
}

} // namespace

Form18::Form18(Session& session, QWidget* parent)
    : MainMenuWindow(session, MainWindowClosings::Stats, parent), m_ui(std::make_unique<Ui::Form18>())
{
    m_ui->setupUi(this);
    setUpShared(sharedControls(*m_ui));
    WindowHeader::paintHeader(m_ui->Image1, m_ui->Image2, m_ui->Line1);
    setUpStatistics();

    for (QWidget* watched : std::initializer_list<QWidget*>{m_ui->Frame1, m_ui->Label13})
        watched->installEventFilter(this);

    // refreshStats stops this timer on entry, so the one-second interval yields a single refresh
    // after the window is built.
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setInterval(1000);
    connect(m_timer2, &QTimer::timeout, this, &Form18::refreshStats);

    // Load: the underline colours, the rights, the graph box's scale; then
    // the refresh runs once, as the update check does.
    resetHover();
    applyRights();
    SetupGraphAxes(m_ui->Picture1);
    m_timer2->start();
}

Form18::~Form18() = default;

void Form18::setUpStatistics()
{
    Artwork::setBackground(m_ui->Frame1, Qt::white);
    placeFigure(m_ui->Label11, m_ui->Label12, 208);
    placeFigure(m_ui->Label15, m_ui->Label16, 152);
    m_ui->ListView1->setColumnWidth(0, 66);
    for (QFrame* axis : {m_ui->LineX, m_ui->LineY})
        Artwork::setBackground(axis, Qt::black);
    connect(m_ui->Picture1, &PictureBox::clicked, this, &Form18::drawSample);

    // QChartView::setChart releases the old chart without deleting it, so the old chart is kept
    // here and deleted once it has been replaced.
    QChart* previous = m_ui->MSChart1->chart();
    m_ui->MSChart1->setChart(emptyChart());
    delete previous;
    m_ui->MSChart1->setRenderHint(QPainter::Antialiasing);

    // The wait panel lies over the statistics and the chart until a refresh has ended.
    Artwork::setBackground(m_ui->Frame2, Qt::white);
    QFont waitFont = m_ui->Label14->font();
    waitFont.setPointSizeF(13.5);
    m_ui->Label14->setFont(waitFont);
}

void Form18::resetHover()
{
    resetItems();
    Artwork::setTextColour(m_label9, Qt::black);
}

void Form18::highlight(int index)
{
    for (int i = 0; i < m_items.size(); ++i) {
        Item& item = m_items[i];
        // With index -1 no item matches, so every underline is hidden and every caption turns
        // black.
        const bool lit = i == index;
        item.underline->setVisible(lit);
        if (lit)
            item.underline->raise();
        Artwork::setTextColour(item.caption, lit ? item.hoverColour : QColor(Qt::black));
    }
}

bool Form18::eventFilter(QObject* watched, QEvent* event)
{
    const bool move = event->type() == QEvent::MouseMove;
    const bool click = isLeftRelease(event);
    if (!move && !click)
        return MainMenuWindow::eventFilter(watched, event);

    // Only item captions are matched here; an item whose hovers flag is false clears every
    // highlight on a move instead of lighting itself.
    for (int i = 0; i < m_items.size(); ++i) {
        if (watched != m_items[i].caption)
            continue;
        if (click)
            openItem(i); // also for Export, whose button is disabled
        else
            highlight(m_items[i].hovers ? i : -1);
        return true;
    }
    if (watched == m_ui->Label13) {
        if (click)
            refreshStats();
        else
            Artwork::setTextColour(m_ui->Label13, Blue);
    } else if (watched == m_ui->Frame1 && move) {
        // Moving over Frame1 outside the other filtered controls returns Label13 to black.
        Artwork::setTextColour(m_ui->Label13, Qt::black);
    } else {
        return MainMenuWindow::eventFilter(watched, event);
    }
    return true;
}

void Form18::pointAtAbout()
{
    highlight(-1);
    MainMenuWindow::pointAtAbout();
}

void Form18::SetupGraphAxes(PictureBox* box)
{
    // With these arguments the box spans -100..100 both ways, so (0, 0) is the centre where the
    // two axis lines cross.
    box->setScale(-100, -100, 200, 200);
    box->placeLine(m_ui->LineX, {-100, 0}, {100, 0});
    box->placeLine(m_ui->LineY, {0, -100}, {0, 100});
}

std::optional<Form18::DrawError> Form18::DrawPolyline(const QList<float>& x, const QList<float>& y)
{
    if (x.size() != y.size())
        return DrawError{1000, QStringLiteral("x() and y() are different sizes")};
    // Starting at 1 joins each point to the one before, so n points give n - 1 lines; 4 points
    // give 3.
    for (qsizetype i = 1; i < x.size(); ++i)
        m_ui->Picture1->drawLine({x[i - 1], y[i - 1]}, {x[i], y[i]});
    return std::nullopt;
}

// Connected to Picture1's clicks; the four points give three lines that end where they began,
// closing the triangle.
void Form18::drawSample()
{
    // A right-angled triangle below and right of the centre.
    DrawPolyline({15, 45, 15, 15}, {15, 45, 45, 15});
}

void Form18::refreshStats()
{
    m_timer2->stop();
    m_ui->Frame2->show();
    // repaint paints the wait panel at once, before the count runs, instead of waiting for the
    // event loop.
    m_ui->Frame2->repaint();
    qint64 count = 0;
    QString error;
    const bool counted = onSharedDatabase(
        [&count](QString* failure) {
            const std::optional<qint64> calls = CallStats::countCallRecords(failure);
            // The lambda leaves 0 on failure and returns whether a count came back; the failure
            // text reaches error through the pointer.
            count = calls.value_or(0);
            return calls.has_value();
        },
        &error);
    if (counted)
        m_ui->Label12->setText(QString::number(count));
    // The panel is hidden before any message box, so it does not stay up while the box waits.
    m_ui->Frame2->hide();
    if (!counted)
        MessageBox::show(error, ReportsTitle, MessageBox::Icon::Exclamation);
}

} // namespace Reports
