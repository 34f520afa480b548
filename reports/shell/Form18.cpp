#include "reports/shell/Form18.h"

#include "platform/gui/Forms.h"
#include "platform/MessageBox.h"
#include "reports/shell/Artwork.h"
#include "reports/shell/CallStats.h"
#include "reports/shell/Form13.h"
#include "reports/shell/Form6.h"
#include "reports/shell/MainWindows.h"
#include "reports/shell/PictureBox.h"
#include "reports/shell/ProgramValues.h"
#include "reports/shell/SharedDatabaseTask.h"
#include "reports/shell/UpdateCheck.h"
#include "reports/shell/WindowHeader.h"
#include "shared/Database.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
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
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(place);
    if (bold) {
        QFont font = l->font();
        font.setBold(true);
        l->setFont(font);
    }
    return l;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QRect& place,
                    const QString& tip = {})
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(place);
    b->setToolTip(tip);
    return b;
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

Form18::Form18(QWidget* parent) : MainMenuWindow(parent)
{
    WindowHeader::addBanner(this);
    WindowHeader::addProductPicture(this, 208);
    addConnectionLine(36);
    WindowHeader::addRule(this);

    buildItems();
    buildStatistics();

    m_label9 = label(this, QStringLiteral("Label9"), QStringLiteral("About Orvane Reports"), QRect(8, 272, 190, 18));
    m_label9->setToolTip(QStringLiteral("Click here to find out more"));
    QFont aboutFont = m_label9->font();
    aboutFont.setBold(true);
    aboutFont.setPointSizeF(9.75);
    m_label9->setFont(aboutFont);
    m_label9->setCursor(Qt::PointingHandCursor);

    m_label10 = label(this, QStringLiteral("Label10"), UpdateOutcomes::BeforeCheck.caption,
                      QRect(8, 322, 360, 15), true);
    QFont statusFont = m_label10->font();
    statusFont.setPointSizeF(8.25);
    m_label10->setFont(statusFont);
    Artwork::setTextColour(m_label10, UpdateOutcomes::BeforeCheck.colour);

    auto* command9 = button(this, QStringLiteral("Command9"), QStringLiteral("Logout"),
                            QRect(ClientWidth - 226, 302, 100, 30), QStringLiteral("Click here to logout"));
    auto* command8 = button(this, QStringLiteral("Command8"), QStringLiteral("Exit Reports"),
                            QRect(ClientWidth - 116, 302, 100, 30), QStringLiteral("Click here to exit"));
    // The Exit action, below the client area like the item actions.
    auto* command1 = button(this, QStringLiteral("Command1"), QStringLiteral("Exit Application"),
                            QRect(0, ClientHeight + 10, 100, 25));
    connect(command1, &QPushButton::clicked, this, &Form18::exitReports);
    connect(command8, &QPushButton::clicked, command1, &QPushButton::click);
    connect(command9, &QPushButton::clicked, this, &Form18::logout);

    for (QWidget* watched : std::initializer_list<QWidget*>{m_label9, m_label10, m_frame1, m_label13}) {
        watched->setMouseTracking(true);
        watched->installEventFilter(this);
    }

    m_updateCheck = new UpdateCheck(this);
    connect(m_updateCheck, &UpdateCheck::finished, this, &Form18::showUpdateOutcome);
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, [this] {
        m_timer1->stop();
        m_updateCheck->start();
    });
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setInterval(1000);
    connect(m_timer2, &QTimer::timeout, this, &Form18::refreshStats);

    // Load: the underline colours, the rights, the graph box's scale; then
    // both timers run once.
    resetHover();
    applyRights();
    SetupGraphAxes(m_picture1);
    m_timer1->start();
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
        return QWidget::eventFilter(watched, event);

    for (int i = 0; i < m_items.size(); ++i) {
        if (watched != m_items[i].caption)
            continue;
        if (click)
            openItem(i);   // also for Export, whose button is disabled
        else
            highlight(m_items[i].hovers ? i : -1);
        return true;
    }
    if (watched == m_label9) {
        if (click)
            openAbout();
        else {
            highlight(-1);
            Artwork::setTextColour(m_label9, Blue);
        }
    } else if (watched == m_label10) {
        if (click)
            m_updateCheck->openWebsite();
        else
            Artwork::setTextColour(m_label9, Qt::black);
    } else if (watched == m_label13) {
        if (click)
            refreshStats();
        else
            Artwork::setTextColour(m_label13, Blue);
    } else if (watched == m_frame1 && move) {
        Artwork::setTextColour(m_label13, Qt::black);
    } else {
        return QWidget::eventFilter(watched, event);
    }
    return true;
}

void Form18::openAbout()
{
    hide();
    Forms::Show<Form13>();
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

void Form18::showUpdateOutcome(const UpdateOutcome& outcome)
{
    m_label10->setText(outcome.caption);
    Artwork::setTextColour(m_label10, outcome.colour);
}

void Form18::exitReports()
{
    unloadWhileClosingDown({QStringLiteral("Form18"), QStringLiteral("Form1"), QStringLiteral("Form8"),
                            QStringLiteral("Form2"), QStringLiteral("Form3"), QStringLiteral("Form4")});
}

void Form18::logout()
{
    unloadWhileClosingDown({QStringLiteral("Form1"), QStringLiteral("Form2"), QStringLiteral("Form3"),
                            QStringLiteral("Form4"), QStringLiteral("Form5"), QStringLiteral("Form6"),
                            QStringLiteral("Form7"), QStringLiteral("Form8"), QStringLiteral("Form9"),
                            QStringLiteral("Form10"), QStringLiteral("Form11"), QStringLiteral("Form13"),
                            QStringLiteral("Form14"), QStringLiteral("Form15"), QStringLiteral("Form16"),
                            QStringLiteral("Form17"), QStringLiteral("Form18")});
    Form6* login = Forms::Load<Form6>();
    QCoreApplication::processEvents();
    login->show();
}
