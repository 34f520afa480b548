/*
 * Draws the tool's pictures with QPainter at run time, so no image files are needed. tile() paints
 * a rounded square with a vertical gradient and an optional bold glyph. The item pictures, padlock
 * and store are tiles, with a second painter adding shapes on the returned pixmap. Sizes are
 * fractions of the size asked for, so each picture scales. productBanner() draws a ring holding a
 * handset beside two lines of text, and productPicture() renders it at ProductPictureSize.
 */
#include "reports/common/Artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace Reports {

namespace Artwork {

namespace {

// Works around the box centre after rotating, with the ear pieces placed symmetrically about zero.
// save() and restore() keep the rotation from reaching the caller's later drawing.
void drawHandset(QPainter& p, const QRectF& box, const QColor& colour)
{
    // A handset tilted like a phone on its cradle: two ear pieces and a grip.
    p.save();
    p.translate(box.center());
    p.rotate(-35);
    const qreal w = box.width();
    QPainterPath path;
    path.addRoundedRect(QRectF(-w * 0.36, -w * 0.09, w * 0.72, w * 0.13), w * 0.06, w * 0.06);
    path.addRoundedRect(QRectF(-w * 0.40, -w * 0.06, w * 0.20, w * 0.24), w * 0.07, w * 0.07);
    path.addRoundedRect(QRectF(w * 0.20, -w * 0.06, w * 0.20, w * 0.24), w * 0.07, w * 0.07);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // simplified() merges the three overlapping rectangles into one outline, so the overlaps,
    // which the path's default odd-even fill would leave empty, are filled.
    p.drawPath(path.simplified());
    p.restore();
}

QPixmap tile(const QString& glyph, const QColor& top, const QColor& bottom, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, size);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    // The 2-pixel inset keeps the outline inside the pixmap. Example: size 48 gives a 44-pixel
    // box, corner radius 9.6 and a 20-pixel glyph.
    const QRectF box(2, 2, size - 4, size - 4);
    p.setPen(QPen(bottom.darker(115), 1));
    p.setBrush(gradient);
    p.drawRoundedRect(box, size * 0.2, size * 0.2);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(int(size * 0.42));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, glyph);
    return pixmap;
}

} // namespace

// The ring is 80% of the height with a 10% margin, and the handset box is inset by 18% of the ring
// on each side. Example: height 114 gives a ring of 91.2 and a handset box of about 58.4.
QPixmap productBanner(int width, int height, const QColor& background, const QColor& text)
{
    QPixmap pixmap(width, height);
    pixmap.fill(background);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal ring = height * 0.8;
    const QRectF ringBox(height * 0.1, height * 0.1, ring, ring);
    QLinearGradient gradient(ringBox.topLeft(), ringBox.bottomRight());
    gradient.setColorAt(0, QColor(2, 176, 230));
    gradient.setColorAt(1, QColor(0, 0, 128));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(ringBox);
    drawHandset(p, ringBox.adjusted(ring * 0.18, ring * 0.18, -ring * 0.18, -ring * 0.18), Qt::white);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(int(height * 0.46));
    p.setFont(font);
    p.setPen(text);
    const QRectF textBox(ringBox.right() + height * 0.2, 0, width, height * 0.68);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Orvane"));
    QFont small(QStringLiteral("DejaVu Sans"));
    // The second line never goes below 8 pixels, however low the banner.
    small.setPixelSize(qMax(8, int(height * 0.16)));
    p.setFont(small);
    p.setPen(QColor(2, 176, 230));
    p.drawText(QRectF(textBox.left(), height * 0.68, width, height * 0.3), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("CALL ACCOUNTING"));
    return pixmap;
}

QImage productPicture()
{
    // Always white behind the fixed dark text, whatever the window's colours.
    return productBanner(ProductPictureSize.width(), ProductPictureSize.height(), Qt::white, QColor(0, 0, 128))
        .toImage();
}

QPixmap itemPicture(const QString& glyph, const QColor& colour, int size)
{
    return tile(glyph, colour.lighter(125), colour, size);
}

QPixmap itemCover(const QString& glyph, const QColor& colour, int size)
{
    // colour is ignored: every cover is the same grey gradient.
    Q_UNUSED(colour);
    return tile(glyph, QColor(196, 200, 206), QColor(150, 156, 164), size);
}

QPixmap padlock(const QColor& colour, int size)
{
    // A tile with no glyph; a second painter on the same pixmap draws the lock over it.
    QPixmap pixmap = tile(QString(), colour.lighter(125), colour, size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(QPen(Qt::white, s * 0.08, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The shackle is the upper half of an ellipse (angles in sixteenths of a degree) with two
    // short legs into the body. The keyhole, a disc and a slot, is in the tile's colour.
    p.drawArc(QRectF(s * 0.34, s * 0.2, s * 0.32, s * 0.34), 0, 180 * 16);
    p.drawLine(QPointF(s * 0.34, s * 0.37), QPointF(s * 0.34, s * 0.45));
    p.drawLine(QPointF(s * 0.66, s * 0.37), QPointF(s * 0.66, s * 0.45));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(s * 0.26, s * 0.44, s * 0.48, s * 0.36), s * 0.06, s * 0.06);
    p.setBrush(colour);
    p.drawEllipse(QPointF(s * 0.5, s * 0.58), s * 0.05, s * 0.05);
    p.drawRect(QRectF(s * 0.48, s * 0.6, s * 0.04, s * 0.1));
    return pixmap;
}

QPixmap store(const QColor& colour, int size)
{
    QPixmap pixmap = tile(QString(), colour.lighter(125), colour, size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The drum's body and lid height. Example: size 48 gives a body of 21.12 by 26.88 at (13.44,
    // 10.56) and a lid of 6.72.
    const QRectF body(s * 0.28, s * 0.22, s * 0.44, s * 0.56);
    const qreal lid = s * 0.14;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(body.left(), body.top() + lid / 2, body.width(), body.height() - lid));
    p.drawEllipse(QRectF(body.left(), body.bottom() - lid, body.width(), lid));
    // The layers' rims in the tile's colour, the top one the lid.
    p.setPen(QPen(colour, qMax(1.0, s / 24.0)));
    for (int layer = 1; layer < 3; ++layer) {
        // The rims sit at thirds of the body's straight part: with size 48, at y 17.28 and 24.0.
        // The top ellipse, drawn last, covers the body's top as the lid.
        const qreal y = body.top() + layer * (body.height() - lid) / 3;
        p.drawArc(QRectF(body.left(), y, body.width(), lid), 180 * 16, 180 * 16);
    }
    p.setBrush(colour.lighter(160));
    p.setPen(QPen(Qt::white, qMax(1.0, s / 24.0)));
    p.drawEllipse(QRectF(body.left(), body.top(), body.width(), lid));
    return pixmap;
}

QPixmap stepMarker(const QColor& colour, int size)
{
    // Unlike the tiles, this is a plain disc inset by 1 pixel on a transparent pixmap.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return pixmap;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    // Only one role of a copy of the widget's palette changes, so its other colours stay as they
    // were.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void setBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // Without auto-fill, the Window colour is not painted behind the widget.
    widget->setAutoFillBackground(true);
}

} // namespace Artwork

} // namespace Reports
