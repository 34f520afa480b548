/*
 * Keeps an image the size of the frame's contents area that lines are drawn into, and each paint
 * copies it over the white background. Scale units map linearly onto that area. A resize copies
 * the old image into one of the new size, so drawings survive but are not rescaled.
 */
#include "reports/common/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace Reports {

PictureBox::PictureBox(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

void PictureBox::setScale(double left, double top, double width, double height)
{
    // Width and height must not be zero, as toPixels divides by them.
    m_scale = QRectF(left, top, width, height);
}

QPointF PictureBox::toPixels(const QPointF& point) const
{
    const QRect area = contentsRect();
    // Example: with scale (-100,-100,200,200) and a 200 by 200 area starting at (1,1), point
    // (15,15) gives 1 + 115/200*200 = 116 on each axis.
    return {area.left() + (point.x() - m_scale.left()) / m_scale.width() * area.width(),
            area.top() + (point.y() - m_scale.top()) / m_scale.height() * area.height()};
}

void PictureBox::drawLine(const QPointF& from, const QPointF& to)
{
    // The image starts at the contents origin, so widget pixels are shifted back by it.
    const QPoint offset = contentsRect().topLeft();
    QPainter painter(&m_picture);
    painter.setPen(QPen(m_foreground, 1));
    // Whole pixels, as the box's lines fall on its pixel grid.
    painter.drawLine(toPixels(from).toPoint() - offset, toPixels(to).toPoint() - offset);
    update();
}

void PictureBox::placeLine(QWidget* line, const QPointF& from, const QPointF& to) const
{
    // Normalized so the end points may come in any order. Each size is at least one pixel, so a
    // horizontal line still gets height 1.
    const QRectF span = QRectF(toPixels(from), toPixels(to)).normalized();
    line->setGeometry(qRound(span.left()), qRound(span.top()), qMax(1, qRound(span.width())),
                      qMax(1, qRound(span.height())));
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), m_picture);
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Keep what is drawn; a new picture starts in the box's background.
    QImage picture(contentsRect().size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Copied at the top left without scaling; when the area shrinks, parts outside it are cut off.
    painter.drawImage(0, 0, m_picture);
    m_picture = picture;
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    // A click counts only when the left button is released inside the box, so dragging out of the
    // box drops it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QFrame::mouseReleaseEvent(event);
}

} // namespace Reports
