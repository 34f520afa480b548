#pragma once

#include <QLabel>

namespace Reports {

// A one-line label that keeps its whole text but, when the text is wider
// than the label, shows it shortened with "..." in the middle and the whole
// text as its tool tip (a long server address stays inside its place).
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);

    // The text as it is drawn at the label's present width.
    QString shownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Reports
