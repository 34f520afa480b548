/*
 * Draws the layout editor's field marker as a circle filled with its current colour and outlined
 * in a darker shade, repainting only when setColour changes that colour.
 */
#include "reports/sites/FieldMarker.h"

#include <QPainter>

namespace Reports {

FieldMarker::FieldMarker(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(sizeHint());
}

void FieldMarker::setColour(const QColor& colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void FieldMarker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_colour.darker(160), 1));
    painter.setBrush(m_colour);
    // The one-pixel inset keeps the one-pixel outline inside the widget, so its edge is not
    // clipped.
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

} // namespace Reports
