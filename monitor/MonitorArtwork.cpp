/*
 * Paints every picture the monitor shows with QPainter, so none is loaded from disk. drawMark
 * paints the disc with rising bars for the tray pictures, the logo and the banner, and plainDisc
 * is the base of the menu pictures. trayPicture picks a look from the picture index through
 * lookOf, and trayIcon bundles it at several sizes.
 */
#include "monitor/MonitorArtwork.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace Monitor {

namespace MonitorArtwork {

namespace {

enum class Look {
    Idle,
    Failed,
    Live
};

// Index 7 is live, odd indices fail, even ones are idle; e.g. 3 gives Failed and 4 gives Idle.
// Other indices follow the same parity, and a negative odd index gives Idle, because -1 % 2 is -1.
Look lookOf(int index)
{
    if (index == LivePicture)
        return Look::Live;
    return index % 2 == 1 ? Look::Failed : Look::Idle;
}

// The product mark: a disc with three feed bars rising left to right.
void drawMark(QPainter& p, const QRectF& disc, const QColor& light, const QColor& dark, const QColor& bars)
{
    // The highlight's centre sits a fifth of the size up and to the left, with a radius of 0.7 of
    // the width.
    QRadialGradient fill(disc.center() - QPointF(disc.width() / 5, disc.height() / 5), disc.width() * 0.7);
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    p.setPen(QPen(dark.darker(130), qMax(1.0, disc.width() / 24)));
    p.setBrush(fill);
    p.drawEllipse(disc);
    p.setPen(Qt::NoPen);
    p.setBrush(bars);
    // Each bar is an eighth of the disc wide, stands on 74% of its height, and is 20%, 35% or 50%
    // of the height tall. The bars start at 27% and step 1.5 widths, so they end at 77%; for a
    // 32-pixel disc that is 4-pixel bars at x 8.64, 14.64 and 20.64.
    const qreal w = disc.width() / 8;
    const qreal base = disc.top() + disc.height() * 0.74;
    for (int i = 0; i < 3; ++i) {
        const qreal h = disc.height() * (0.2 + 0.15 * i);
        const qreal x = disc.left() + disc.width() * 0.27 + i * w * 1.5;
        p.drawRoundedRect(QRectF(x, base - h, w, h), w / 3, w / 3);
    }
}

// A disc of the colour, lighter at the top left, on a transparent square.
QPixmap plainDisc(const QColor& colour, int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the antialiased outline is not clipped at the pixmap's edge.
    const QRectF box(0.5, 0.5, size - 1, size - 1);
    QRadialGradient fill(box.center() - QPointF(size / 5.0, size / 5.0), size * 0.8);
    fill.setColorAt(0, colour.lighter(140));
    fill.setColorAt(1, colour);
    p.setPen(QPen(colour.darker(130), qMax(1.0, size / 24.0)));
    p.setBrush(fill);
    p.drawEllipse(box);
    return picture;
}

} // namespace

QPixmap trayPicture(int index, int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const Look look = lookOf(index);
    if (look == Look::Live) {
        // The live mark fills the whole square; the other looks are inset by 10%, so the live one
        // looks larger.
        drawMark(p, QRectF(0.5, 0.5, size - 1, size - 1), QColor(120, 230, 255), QColor(0, 140, 220), Qt::white);
        return picture;
    }
    const qreal inset = size * 0.1;
    const QRectF disc(inset, inset, size - 2 * inset, size - 2 * inset);
    drawMark(p, disc, QColor(110, 150, 200), QColor(30, 70, 130), QColor(235, 240, 250));
    if (look == Look::Failed) {
        // A badge half the icon's size in the bottom right corner, its cross inset by 30% of the
        // badge.
        const qreal b = size * 0.5;
        const QRectF badge(size - b - 0.5, size - b - 0.5, b, b);
        p.setPen(QPen(Qt::white, qMax(1.0, size / 32.0)));
        p.setBrush(QColor(215, 25, 30));
        p.drawEllipse(badge);
        p.setPen(QPen(Qt::white, qMax(1.5, size / 12.0), Qt::SolidLine, Qt::RoundCap));
        const qreal m = b * 0.3;
        p.drawLine(badge.topLeft() + QPointF(m, m), badge.bottomRight() - QPointF(m, m));
        p.drawLine(badge.topRight() + QPointF(-m, m), badge.bottomLeft() + QPointF(m, -m));
    }
    return picture;
}

QIcon trayIcon(int index)
{
    QIcon icon;
    // Several sizes, so each place that shows the icon can take the one nearest its own.
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(trayPicture(index, size));
    return icon;
}

QPixmap tile(const QColor& colour, int size)
{
    // No transparent fill is needed: fillRect covers every pixel.
    QPixmap picture(size, size);
    QPainter p(&picture);
    QLinearGradient gradient(0, 0, size, size);
    gradient.setColorAt(0, colour.darker(170));
    gradient.setColorAt(1, colour.lighter(115));
    p.fillRect(picture.rect(), gradient);
    return picture;
}

QPixmap logo(int width, int height)
{
    QPixmap picture(width, height);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Mark and name centred, the name as large as the width lets it be.
    const qreal d = height * 0.6;
    const QString name = QStringLiteral("Orvane");
    QFont font(QStringLiteral("Sans Serif"));
    font.setBold(true);
    font.setPixelSize(qMax(8, int(height * 0.34)));
    // Starts at 34% of the height in pixels and shrinks until the mark, a 4-pixel gap and the name
    // fit within the width less 10, never below 8. For a height of 50, the mark is 30 and the text
    // starts at 17 pixels.
    while (font.pixelSize() > 8 && d + 4 + QFontMetrics(font).horizontalAdvance(name) > width - 10)
        font.setPixelSize(font.pixelSize() - 1);
    const qreal textWidth = QFontMetrics(font).horizontalAdvance(name);
    // Centres the whole group of mark, gap and name.
    const qreal left = (width - d - 4 - textWidth) / 2;
    drawMark(p, QRectF(left, (height - d) / 2, d, d), QColor(110, 150, 200), QColor(30, 70, 130), Qt::white);
    p.setFont(font);
    p.setPen(QColor(30, 70, 130));
    // Two pixels wider than the measured text, so the last glyph is not clipped.
    p.drawText(QRectF(left + d + 4, 0, textWidth + 2, height), Qt::AlignVCenter | Qt::AlignLeft, name);
    return picture;
}

QPixmap banner(int width, int height)
{
    QPixmap picture(width, height);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, QColor(20, 55, 110));
    gradient.setColorAt(1, QColor(70, 130, 200));
    p.fillRect(picture.rect(), gradient);
    const qreal d = height * 0.7;
    // The mark stands 8 pixels from the left, and the name starts 8 pixels after it, at d + 16.
    drawMark(p, QRectF(8, (height - d) / 2, d, d), QColor(120, 230, 255), QColor(0, 140, 220), Qt::white);
    QFont font(QStringLiteral("Sans Serif"));
    font.setBold(true);
    font.setPixelSize(qMax(8, int(height * 0.36)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(d + 16, 0, width - d - 16, height), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Orvane"));
    return picture;
}

QPixmap aboutPicture(int size)
{
    QPixmap picture = plainDisc(QColor(30, 90, 190), size);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const qreal s = size;
    // A dot and a rounded stem make the "i".
    p.drawEllipse(QPointF(s * 0.5, s * 0.28), s * 0.08, s * 0.08);
    p.drawRoundedRect(QRectF(s * 0.42, s * 0.42, s * 0.16, s * 0.38), s * 0.05, s * 0.05);
    return picture;
}

QPixmap exitPicture(int size)
{
    QPixmap picture = plainDisc(QColor(200, 30, 35), size);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(QPen(Qt::white, qMax(1.5, s / 8.0), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.32, s * 0.32), QPointF(s * 0.68, s * 0.68));
    p.drawLine(QPointF(s * 0.68, s * 0.32), QPointF(s * 0.32, s * 0.68));
    return picture;
}

} // namespace MonitorArtwork

} // namespace Monitor
