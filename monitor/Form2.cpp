#include "monitor/Form2.h"

#include "monitor/CallStatistics.h"
#include "monitor/MonitorArtwork.h"
#include "monitor/WorkArea.h"
#include "platform/gui/Controls.h"
#include "shared/Database.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QTimer>

namespace {

constexpr int TileTwips = 1455;
constexpr int LogoBottomTwips = 465;

struct Tile {
    QColor colour;
    const char* captionName;
    const char* caption;
    int captionTop, captionHeight;
    const char* valueName;
    int valueTop, valueHeight;
    qreal valuePoints;
    const char* loadValue;
};

const Tile Tiles[] = {
    {QColor(30, 90, 200), "Label73", "Not Yet Processed", 120, 495, "Label76", 600, 735, 24, "0"},
    {QColor(40, 160, 60), "Label74", "Answered", 1560, 255, "Label77", 2040, 735, 18, "0"},
    {QColor(200, 40, 40), "Label75", "Unanswered", 3000, 255, "Label78", 3360, 735, 24, "0"},
    {QColor(235, 130, 20), "Label2", "Longest Call Length", 4440, 615, "Label1", 5040, 495, 18, "00:00:00"},
    {QColor(130, 50, 170), "Label4", "Most Active Extension", 5880, 495, "Label3", 6480, 615, 24, "----"},
    {QColor(80, 80, 80), "Label6", "Longest Ring Number", 7320, 495, "Label5", 7920, 615, 24, "000"},
};

const char* const OptionCaptions[] = {"1 Minute", "5 Minutes", "10 Minutes"};
const int OptionTops[] = {8760, 9000, 9240};

QFont boldSans(qreal points)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPointSizeF(points);
    return font;
}

QLabel* whiteLabel(QWidget* parent, const char* name, const QString& text, int top, int height, qreal points)
{
    auto* label = addControl<QLabel>(parent, name, text, twipsRect(0, top, TileTwips, height));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setFont(boldSans(points));
    label->setStyleSheet(QStringLiteral("color: white; background: transparent"));
    label->setProperty("points", points);
    return label;
}

// The label's text in its own size, made smaller where that would be cut.
void fitText(QLabel* label, const QString& text)
{
    QFont font = boldSans(label->property("points").toReal());
    while (font.pointSizeF() > 7 && QFontMetrics(font).horizontalAdvance(text) > label->width() - 4)
        font.setPointSizeF(font.pointSizeF() - 1);
    label->setFont(font);
    label->setText(text);
}

DatabaseSettings sidebarSettings()
{
    DatabaseSettings settings = programDatabaseSettings();
    settings.timeouts = DatabaseSettings::Timeouts{5, 10};
    return settings;
}

} // namespace

Form2::Form2()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_first(new QTimer(this))
    , m_cadence(new QTimer(this))
    , m_logo(new QLabel(this))
{
    setWindowTitle(QStringLiteral("  Orvane"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    for (int i = 0; i < 6; ++i) {
        auto* background = addControl<QLabel>(this, QStringLiteral("Tile%1").arg(i + 1), {},
                                              twipsRect(0, 1440 * i, TileTwips, TileTwips));
        background->setPixmap(MonitorArtwork::tile(Tiles[i].colour, twips(TileTwips)));
    }
    for (const Tile& tile : Tiles) {
        whiteLabel(this, tile.captionName, QLatin1String(tile.caption), tile.captionTop, tile.captionHeight, 9.75);
        QLabel* value = whiteLabel(this, tile.valueName, {}, tile.valueTop, tile.valueHeight, tile.valuePoints);
        value->setWordWrap(false);
        fitText(value, QLatin1String(tile.loadValue));
    }
    for (int i = 0; i < 3; ++i) {
        m_options[i] =
            addControl<QRadioButton>(this, QStringLiteral("Option%1").arg(i + 1), QLatin1String(OptionCaptions[i]),
                                     twipsRect(0, OptionTops[i], TileTwips, 255));
    }
    m_options[1]->setChecked(true);
    m_logo->setObjectName(QStringLiteral("Image1"));
    m_logo->setPixmap(MonitorArtwork::logo(twips(1530), twips(750)));
    m_logo->resize(twips(1530), twips(750));

    m_first->setObjectName(QStringLiteral("Timer2"));
    m_first->setInterval(1000);
    m_first->setSingleShot(true);
    connect(m_first, &QTimer::timeout, this, &Form2::RefreshStatistics);
    m_cadence->setObjectName(QStringLiteral("Timer1"));
    m_cadence->setInterval(6000);
    connect(m_cadence, &QTimer::timeout, this, &Form2::onCadenceTick);
    m_first->start();
    m_cadence->start();

    setFixedWidth(twips(TileTwips));
    place();
}

RefreshPace Form2::pace() const
{
    if (m_options[0]->isChecked())
        return RefreshPace::OneMinute;
    return m_options[2]->isChecked() ? RefreshPace::TenMinutes : RefreshPace::FiveMinutes;
}

void Form2::onCadenceTick()
{
    if (cadenceTick(pace()))
        RefreshStatistics();
}

void Form2::RefreshStatistics()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    showStatistics(refreshCallStatistics(sidebarSettings()));
    m_refreshing = false;
}

QLabel* Form2::valueLabel(const char* name) const
{
    return findChild<QLabel*>(QLatin1String(name));
}

void Form2::setValue(const char* name, const QString& text)
{
    fitText(valueLabel(name), text);
}

void Form2::showStatistics(const CallStatistics& stats)
{
    if (stats.notYetProcessed)
        setValue("Label76", QString::number(*stats.notYetProcessed));
    if (stats.longestCall)
        setValue("Label1", *stats.longestCall);
    if (stats.longestRings)
        setValue("Label5", *stats.longestRings);
    if (stats.unanswered)
        setValue("Label78", QString::number(*stats.unanswered));
    if (stats.answered)
        setValue("Label77", QString::number(*stats.answered));
    setValue("Label3", stats.mostActiveExtension);
    setToolTip(stats.errors.join(QLatin1Char('\n')));
}

void Form2::place()
{
    const QRect area = GetDesktopRectt();
    const QSize extra = frameExtra(this);
    const QRect frame = rightEdgeIn(area, width() + extra.width());
    setFixedHeight(frame.height() - extra.height());
    m_placedAt = frame.topLeft();
    move(m_placedAt);
    m_logo->move((width() - m_logo->width()) / 2, height() - m_logo->height() - twips(LogoBottomTwips));
}

void Form2::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (pos() == m_placedAt) {
        m_refusedAt.reset();
        return;
    }
    // Once per place: a window manager that keeps it elsewhere is not fought.
    if (!isVisible() || m_refusedAt == pos())
        return;
    m_refusedAt = pos();
    QTimer::singleShot(0, this, [this] { move(m_placedAt); });
}

void Form2::showEvent(QShowEvent* event)
{
    place();
    QWidget::showEvent(event);
}
