#include "reports/shell/Form18.h"

#include "platform/MessageBox.h"
#include "platform/gui/Controls.h"
#include "reports/common/Artwork.h"
#include "reports/common/PictureBox.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/SharedDatabaseTask.h"
#include "reports/common/WindowHeader.h"
#include "reports/shell/CallStats.h"

#include <QChart>
#include <QChartView>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QValueAxis>

namespace {

// The window's design grid in pixels (15 twips each).
constexpr int ItemTop = 64;
constexpr int ItemStep = 32;
// The "Call Stats" panel and the wait panel over it.
const QRect StatsPlace(208, 64, 369, 225);

const QColor Blue(0, 0, 255);

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& place, bool bold = false)
{
    auto* l = addControl<QLabel>(parent, name, text, place);
    if (bold) {
        QFont font = l->font();
        font.setBold(true);
        l->setFont(font);
    }
    return l;
}

bool isLeftRelease(QEvent* event)
{
    return event->type() == QEvent::MouseButtonRelease &&
           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

// The chart control: given no data by this window, so it shows its empty grid.
QWidget* emptyChart(QWidget* parent)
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
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QStringLiteral("MSChart1"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    return view;
}

} // namespace

Form18::Form18(Session& session, QWidget* parent) : MainMenuWindow(session, MainWindowClosings::Stats, parent)
{
    WindowHeader::addBanner(this);
    QLabel* image2 = WindowHeader::addProductPicture(this, 208);
    addConnectionLine(image2->geometry().right() + 8, 36);
    WindowHeader::addRule(this);

    buildItems();
    buildStatistics();
    addFooter(QRect(8, 272, 190, 18), QRect(8, 322, 360, 15));

    for (QWidget* watched : std::initializer_list<QWidget*>{m_frame1, m_label13}) {
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
    }

    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setInterval(1000);
    connect(m_timer2, &QTimer::timeout, this, &Form18::refreshStats);

    // Load: the underline colours, the rights, the graph box's scale; then
    // the refresh runs once, as the update check does.
    resetHover();
    applyRights();
    SetupGraphAxes(m_picture1);
    m_timer2->start();
}

void Form18::buildItems()
{
    for (int i = 0; i < 6; ++i) {
        const int y = ItemTop + i * ItemStep;
        addItem(QRect(8, y, 193, 33), QRect(8, y + 24, 192, 3)).caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    m_items[ExportItem].action->setEnabled(false);
}

void Form18::buildStatistics()
{
    auto* frame1 = new QGroupBox(QStringLiteral("Call Stats"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setGeometry(StatsPlace);
    Artwork::setBackground(frame1, Qt::white);
    m_frame1 = frame1;

    // Each figure stands after its caption, however wide the caption's font makes it.
    const auto figure = [frame1](const QString& captionName, const QString& caption, const QString& figureName,
                                 int x, int y) {
        QLabel* text = label(frame1, captionName, caption, QRect(8, y, 10, 17), true);
        text->adjustSize();
        const int left = qMax(x, text->geometry().right() + 6);
        return label(frame1, figureName, QStringLiteral("0"), QRect(left, y, StatsPlace.width() - left - 8, text->height()));
    };
    m_label12 = figure(QStringLiteral("Label11"), QStringLiteral("Total Calls Available For Reporting:"),
                       QStringLiteral("Label12"), 208, 18);
    figure(QStringLiteral("Label15"), QStringLiteral("Emergency Service Calls:"), QStringLiteral("Label16"), 152, 34);

    auto* listView1 = new QTreeWidget(frame1);
    listView1->setObjectName(QStringLiteral("ListView1"));
    listView1->setGeometry(8, 52, 153, 165);
    listView1->setRootIsDecorated(false);
    listView1->setHeaderLabels({QStringLiteral("Extension"), QStringLiteral("Total Calls")});
    listView1->setColumnWidth(0, 66);
    listView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* listView2 = new QTreeWidget(frame1);
    listView2->setObjectName(QStringLiteral("ListView2"));
    listView2->setGeometry(24, 136, 65, 65);
    listView2->hide();

    m_picture1 = new PictureBox(frame1);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setGeometry(168, 52, 193, 137);
    m_lineX = new QFrame(m_picture1);
    m_lineX->setObjectName(QStringLiteral("LineX"));
    m_lineY = new QFrame(m_picture1);
    m_lineY->setObjectName(QStringLiteral("LineY"));
    for (QFrame* axis : {m_lineX, m_lineY})
        Artwork::setBackground(axis, Qt::black);
    connect(m_picture1, &PictureBox::clicked, this, &Form18::drawSample);

    m_label13 = label(frame1, QStringLiteral("Label13"), QStringLiteral("Refresh Stats"), QRect(264, 200, 96, 17), true);
    m_label13->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label13->setCursor(Qt::PointingHandCursor);

    QWidget* chart = emptyChart(this);
    chart->setGeometry(368, 112, 201, 153);

    // The wait panel lies over the statistics and the chart until a refresh has ended.
    m_frame2 = new QFrame(this);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    m_frame2->setGeometry(StatsPlace);
    Artwork::setBackground(m_frame2, Qt::white);
    QLabel* label14 = label(m_frame2, QStringLiteral("Label14"), QStringLiteral("Please Wait..."),
                            QRect(0, 40, StatsPlace.width(), 26), true);
    QFont waitFont = label14->font();
    waitFont.setPointSizeF(13.5);
    label14->setFont(waitFont);
    label14->setAlignment(Qt::AlignCenter);
    label(m_frame2, QStringLiteral("Label17"), QStringLiteral("Populating Statistics"),
          QRect(0, 68, StatsPlace.width(), 18))->setAlignment(Qt::AlignCenter);

    // Topmost first: the wait panel, the chart, the statistics frame.
    m_frame1->lower();
    chart->raise();
    m_frame2->raise();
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

    for (int i = 0; i < m_items.size(); ++i) {
        if (watched != m_items[i].caption)
            continue;
        if (click)
            openItem(i);   // also for Export, whose button is disabled
        else
            highlight(m_items[i].hovers ? i : -1);
        return true;
    }
    if (watched == m_label13) {
        if (click)
            refreshStats();
        else
            Artwork::setTextColour(m_label13, Blue);
    } else if (watched == m_frame1 && move) {
        Artwork::setTextColour(m_label13, Qt::black);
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
    box->setScale(-100, -100, 200, 200);
    box->placeLine(m_lineX, {-100, 0}, {100, 0});
    box->placeLine(m_lineY, {0, -100}, {0, 100});
}

std::optional<Form18::DrawError> Form18::DrawPolyline(const QList<float>& x, const QList<float>& y)
{
    if (x.size() != y.size())
        return DrawError{1000, QStringLiteral("x() and y() are different sizes")};
    for (qsizetype i = 1; i < x.size(); ++i)
        m_picture1->drawLine({x[i - 1], y[i - 1]}, {x[i], y[i]});
    return std::nullopt;
}

void Form18::drawSample()
{
    // A right-angled triangle below and right of the centre.
    DrawPolyline({15, 45, 15, 15}, {15, 45, 45, 15});
}

void Form18::refreshStats()
{
    m_timer2->stop();
    m_frame2->show();
    m_frame2->repaint();
    qint64 count = 0;
    QString error;
    const bool counted = onSharedDatabase(
        [&count](QString* failure) {
            const std::optional<qint64> calls = CallStats::countCallRecords(failure);
            count = calls.value_or(0);
            return calls.has_value();
        },
        &error);
    if (counted)
        m_label12->setText(QString::number(count));
    m_frame2->hide();
    if (!counted)
        MessageBox::show(error, ReportsTitle, MessageBox::Icon::Exclamation);
}
