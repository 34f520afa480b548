#pragma once

#include <QFrame>
#include <QImage>
#include <QRectF>

namespace Reports {

// A bordered picture box with a user scale. Lines drawn in scale units stay
// on the box's picture until it is cleared, each drawn over what is there;
// line controls (child widgets) can be placed by scale points too.
//
//   box->setScale(-100, -100, 200, 200);     // y grows downwards
//   box->drawLine({15, 15}, {45, 45});
class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // ScaleLeft, ScaleTop, ScaleWidth, ScaleHeight.
    void setScale(double left, double top, double width, double height);
    QRectF scale() const { return m_scale; }

    // A point in scale units as a pixel of the drawing area.
    QPointF toPixels(const QPointF& point) const;

    // Draws a line in the foreground colour from one scale point to another.
    void drawLine(const QPointF& from, const QPointF& to);
    // Puts a line control (a thin widget) from one scale point to another;
    // for horizontal and vertical lines.
    void placeLine(QWidget* line, const QPointF& from, const QPointF& to) const;

    QColor foreground() const { return m_foreground; }
    // What has been drawn, the size of the drawing area.
    QImage picture() const { return m_picture; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF m_scale{0, 0, 1, 1};
    QColor m_foreground = Qt::black;
    QImage m_picture;
};

} // namespace Reports
