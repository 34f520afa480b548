/*
 * Builds and runs the statistics sidebar. The constructor walks the Tiles table through pointers
 * to members of the generated Ui::Form2, painting each tile and registering each value label's
 * point size. It then starts two timers: Timer2 fires once after one second for the first refresh,
 * and Timer1 ticks every six seconds and asks cadenceTick whether the chosen pace is due.
 * RefreshStatistics counts on a background Job, and showStatistics fills the labels through
 * setValue. place pins the window to the right edge of the work area, and moveEvent puts it back
 * there once per foreign position.
 */
#include "monitor/Form2.h"

#include "ui_Form2.h"

#include "monitor/CallStatistics.h"
#include "monitor/MonitorArtwork.h"
#include "monitor/MonitorWindow.h"
#include "monitor/WorkArea.h"
#include "platform/gui/Job.h"
#include "shared/Database.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

namespace Monitor {

namespace {

// The logo stands 465 twips above the window's foot.
constexpr int LogoBottom = 31;

// One tile: its picture's colour, the picture, caption and value labels as members of Ui::Form2,
// and the value's starting point size.
struct Tile {
    QColor colour;
    QLabel* Ui::Form2::*picture;
    QLabel* Ui::Form2::*caption;
    QLabel* Ui::Form2::*value;
    qreal valuePoints;
};

const Tile Tiles[] = {
    {QColor(30, 90, 200), &Ui::Form2::Tile1, &Ui::Form2::Label73, &Ui::Form2::Label76, 24},
    {QColor(40, 160, 60), &Ui::Form2::Tile2, &Ui::Form2::Label74, &Ui::Form2::Label77, 18},
    {QColor(200, 40, 40), &Ui::Form2::Tile3, &Ui::Form2::Label75, &Ui::Form2::Label78, 24},
    {QColor(235, 130, 20), &Ui::Form2::Tile4, &Ui::Form2::Label2, &Ui::Form2::Label1, 18},
    {QColor(130, 50, 170), &Ui::Form2::Tile5, &Ui::Form2::Label4, &Ui::Form2::Label3, 24},
    {QColor(80, 80, 80), &Ui::Form2::Tile6, &Ui::Form2::Label6, &Ui::Form2::Label5, 24},
};
constexpr qreal CaptionPoints = 9.75;

// The tiles' bold sans-serif font, in sizes a Designer file cannot hold.
QFont boldSans(qreal points)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPointSizeF(points);
    return font;
}

// The label's text in its own size, made smaller where that would be cut.
void fitText(QLabel* label, qreal points, const QString& text)
{
    QFont font = boldSans(points);
    // Shrinks one point at a time while the text is wider than the label less a 4-pixel margin.
    // From 24 points it goes down to 7 at most, and the text is set at 7 even if it is still cut.
    while (font.pointSizeF() > 7 && QFontMetrics(font).horizontalAdvance(text) > label->width() - 4)
        font.setPointSizeF(font.pointSizeF() - 1);
    label->setFont(font);
    label->setText(text);
}

DatabaseSettings sidebarSettings()
{
    DatabaseSettings settings = programDatabaseSettings();
    // The program's settings with the sidebar's own Timeouts pair; everything else is kept.
    settings.timeouts = DatabaseSettings::Timeouts{5, 10};
    return settings;
}

} // namespace

Form2::Form2()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_ui(std::make_unique<Ui::Form2>()), m_first(new QTimer(this)), m_cadence(new QTimer(this))
{
    m_ui->setupUi(this);
    MonitorWindow::paintWhite(this);

    for (const Tile& tile : Tiles) {
        QLabel* picture = (*m_ui).*tile.picture;
        picture->setPixmap(MonitorArtwork::tile(tile.colour, picture->width()));
        ((*m_ui).*tile.caption)->setFont(boldSans(CaptionPoints));
        QLabel* value = (*m_ui).*tile.value;
        // Must come before setValue, which reads this size; a label missing from m_points would
        // get 0.
        m_points.insert(value, tile.valuePoints);
        // Re-sets the text from the .ui file in the bold font, fitted to the label.
        setValue(value, value->text());
    }
    m_ui->Image1->setPixmap(MonitorArtwork::logo(m_ui->Image1->width(), m_ui->Image1->height()));

    m_first->setObjectName(QStringLiteral("Timer2"));
    m_first->setInterval(1000);
    m_first->setSingleShot(true);
    connect(m_first, &QTimer::timeout, this, &Form2::RefreshStatistics);
    m_cadence->setObjectName(QStringLiteral("Timer1"));
    m_cadence->setInterval(6000);
    connect(m_cadence, &QTimer::timeout, this, &Form2::onCadenceTick);
    // Both start together. A Timer1 tick that comes while the first refresh still runs is dropped
    // by the m_refreshing guard.
    m_first->start();
    m_cadence->start();

    // The width stays as the .ui file gives it; place sets the height.
    setFixedWidth(width());
    place();
}

Form2::~Form2() = default;

RefreshPace Form2::pace() const
{
    // Option1 gives one minute, Option3 ten; any other choice gives five.
    if (m_ui->Option1->isChecked())
        return RefreshPace::OneMinute;
    return m_ui->Option3->isChecked() ? RefreshPace::TenMinutes : RefreshPace::FiveMinutes;
}

void Form2::onCadenceTick()
{
    if (cadenceTick(pace()))
        RefreshStatistics();
}

void Form2::RefreshStatistics()
{
    // Skips a timer tick that arrives while a read is still running, so reads never overlap.
    if (m_refreshing)
        return;
    m_refreshing = true;
    // The figures are counted over whole tables: read on a worker, so the
    // sidebar keeps painting and answering while the server works.
    const DatabaseSettings settings = sidebarSettings();
    // The settings are captured by value, so the worker needs nothing from the form.
    Job* job = Job::startInBackground(this, [settings](JobContext&) {
        return JobResult::done(QVariant::fromValue(refreshCallStatistics(settings)));
    });
    // With this as the context object, Qt runs the handler in the form's thread, even when the job
    // finishes on another thread.
    connect(job, &Job::finished, this, [this](const JobResult& result) {
        showStatistics(result.value.value<CallStatistics>());
        // Cleared before the signal, so a handler of refreshed() may start the next refresh.
        m_refreshing = false;
        emit refreshed();
    });
}

void Form2::setValue(QLabel* label, const QString& text)
{
    fitText(label, m_points.value(label), text);
}

void Form2::showStatistics(const CallStatistics& stats)
{
    if (stats.notYetProcessed)
        setValue(m_ui->Label76, QString::number(*stats.notYetProcessed));
    if (stats.longestCall)
        setValue(m_ui->Label1, *stats.longestCall);
    if (stats.longestRings)
        setValue(m_ui->Label5, *stats.longestRings);
    if (stats.unanswered)
        setValue(m_ui->Label78, QString::number(*stats.unanswered));
    if (stats.answered)
        setValue(m_ui->Label77, QString::number(*stats.answered));
    // The only figure that is always set, even when it is empty.
    setValue(m_ui->Label3, stats.mostActiveExtension);
    // An empty error list clears the tooltip.
    setToolTip(stats.errors.join(QLatin1Char('\n')));
}

void Form2::place()
{
    const QRect area = GetDesktopRectt();
    const QSize extra = frameExtra(this);
    const QRect frame = rightEdgeIn(area, width() + extra.width());
    // rightEdgeIn sizes the outer frame, so the client height is the frame's height less the
    // frame's own extra.
    setFixedHeight(frame.height() - extra.height());
    m_placedAt = frame.topLeft();
    move(m_placedAt);
    m_ui->Image1->move((width() - m_ui->Image1->width()) / 2, height() - m_ui->Image1->height() - LogoBottom);
}

void Form2::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // A move back to the placed point clears the refusal, so a later move away is undone again.
    if (pos() == m_placedAt) {
        m_refusedAt.reset();
        return;
    }
    // Once per place: a window manager that keeps it elsewhere is not fought.
    if (!isVisible() || m_refusedAt == pos())
        return;
    m_refusedAt = pos();
    // Queued through a zero-delay timer, so the move back happens after the current move event has
    // been handled.
    QTimer::singleShot(0, this, [this] { move(m_placedAt); });
}

void Form2::showEvent(QShowEvent* event)
{
    // Placed again at each showing, because the work area may have changed since the last one.
    place();
    QWidget::showEvent(event);
}

} // namespace Monitor
