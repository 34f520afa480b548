/*
 * Draws every wizard picture at run time into a transparent pixmap of fixed size, using QPainter
 * fills, gradients, shapes and text. Two shared colours appear in the header banner's fade, the
 * emblem, the side picture's fade and its mark: Navy and Sky. drawMark scales its ring and curve
 * to the box it is given, so the emblem and the side picture reuse it at different sizes.
 */
#include "dbsetup/wizard/WizardArtwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace DbSetup {

namespace WizardArtwork {

namespace {

const QColor Navy(0x1b, 0x2a, 0x5c);
const QColor Sky(0x4f, 0x8f, 0xd6);

QPixmap blank(int width, int height)
{
    // A new QPixmap's content is undefined until filled. Filling it with transparency keeps
    // unpainted areas see-through.
    QPixmap picture(width, height);
    picture.fill(Qt::transparent);
    return picture;
}

// The product's mark: a handset curve in a ring.
void drawMark(QPainter& painter, const QRectF& box, const QColor& colour)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen width and ring inset are a tenth of the box. For the 44 x 44 emblem box both are
    // 4.4, so the stroke's outer edge stays 2.2 pixels inside the box.
    painter.setPen(QPen(colour, box.width() / 10));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box.adjusted(box.width() / 10, box.height() / 10, -box.width() / 10, -box.height() / 10));
    QPainterPath handset;
    // The curve runs from 32% across and 30% down to 70% across and 70% down, bending through the
    // two control points between.
    handset.moveTo(box.left() + box.width() * 0.32, box.top() + box.height() * 0.3);
    handset.cubicTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.55,
                    box.left() + box.width() * 0.45, box.top() + box.height() * 0.75,
                    box.left() + box.width() * 0.7, box.top() + box.height() * 0.7);
    painter.drawPath(handset);
}

} // namespace

QPixmap headerBanner()
{
    QPixmap picture = blank(200, 56);
    QPainter painter(&picture);
    // The fade runs across the full 200-pixel width, dark at the left and white at the right. The
    // white text sits at the left, where the background is darkest.
    QLinearGradient fade(0, 0, 200, 0);
    fade.setColorAt(0, Navy);
    fade.setColorAt(1, Qt::white);
    painter.fillRect(picture.rect(), fade);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(15);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(12, 0, 188, 56), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Orvane"));
    return picture;
}

QPixmap headerEmblem()
{
    QPixmap picture = blank(52, 48);
    QPainter painter(&picture);
    drawMark(painter, QRectF(4, 2, 44, 44), Sky);
    return picture;
}

QPixmap sidePicture()
{
    QPixmap picture = blank(164, 318);
    QPainter painter(&picture);
    QLinearGradient fade(0, 0, 0, 318);
    fade.setColorAt(0, Navy);
    fade.setColorAt(1, Sky);
    painter.fillRect(picture.rect(), fade);
    drawMark(painter, QRectF(42, 40, 80, 80), Qt::white);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(16);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 130, 164, 30), Qt::AlignCenter, QStringLiteral("Orvane"));
    // The same font object is reused, so its size and weight are set again for the smaller second
    // line.
    font.setPointSize(9);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(0, 160, 164, 20), Qt::AlignCenter, QStringLiteral("Call Accounting Suite"));
    return picture;
}

QPixmap serverLogo(Server server)
{
    QPixmap picture = blank(320, 44);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor colour;
    QString name;
    // Each server gets one colour, used for both its rounded square and its name.
    switch (server) {
    case Server::MySql:
        colour = QColor(0x00, 0x75, 0x8f);
        name = QStringLiteral("MySQL");
        break;
    case Server::SqlServer:
        colour = QColor(0xa9, 0x1d, 0x22);
        name = QStringLiteral("Microsoft SQL Server 2005");
        break;
    case Server::PostgreSql:
        colour = QColor(0x33, 0x67, 0x91);
        name = QStringLiteral("PostgreSQL");
        break;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(2, 6, 32, 32), 6, 6);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(10, 12, 16, 8));
    painter.setPen(colour);
    QFont font = painter.font();
    font.setPointSize(11);
    font.setBold(true);
    painter.setFont(font);
    // The text starts at x 42, past the square that ends at x 34, and is centred in the 44-pixel
    // height.
    painter.drawText(QRect(42, 0, 278, 44), Qt::AlignVCenter | Qt::AlignLeft, name);
    return picture;
}

QPixmap lamp(bool lit)
{
    QPixmap picture = blank(24, 24);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // The glow's centre at 9,9 lies up and left of the lamp's middle at 12,12, which gives the
    // lamp a highlight. A lit lamp goes from pale to darker green, an unlit one from near white to
    // grey.
    QRadialGradient glow(QPointF(9, 9), 12);
    glow.setColorAt(0, lit ? QColor(0xc8, 0xff, 0xc8) : QColor(0xf0, 0xf0, 0xf0));
    glow.setColorAt(1, lit ? QColor(0x1f, 0xa0, 0x2f) : QColor(0x9a, 0x9a, 0x9a));
    painter.setBrush(glow);
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    painter.drawEllipse(QRectF(2, 2, 20, 20));
    return picture;
}

} // namespace WizardArtwork

} // namespace DbSetup
