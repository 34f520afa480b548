#pragma once

#include <QColor>
#include <QWidget>

namespace Reports {

// A field's marker in the layout editor: a small filled circle whose colour
// is the field's state.
class FieldMarker : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor colour READ colour)
public:
    static inline const QColor NotMapped{255, 0, 0};
    static inline const QColor Chosen{255, 255, 0};
    static inline const QColor Mapped{0, 255, 0};

    explicit FieldMarker(QWidget* parent = nullptr);

    QColor colour() const { return m_colour; }
    void setColour(const QColor& colour);

    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour = NotMapped;
};

} // namespace Reports
