/*
 * Draws the label's text cut in the middle to fit its contents width, and shows the whole text as
 * a tool tip only while it is cut and no tool tip was set. Painting and the tool-tip check both
 * use shownText, so they agree at any width.
 */
#include "reports/common/ElidedLabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace Reports {

ElidedLabel::ElidedLabel(QWidget* parent)
    : ElidedLabel(QString(), parent) { }

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setWordWrap(false);
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

bool ElidedLabel::event(QEvent* event)
{
    // A tool tip set on the label takes precedence and goes to QLabel. Otherwise the event is
    // consumed whether or not a tip is shown.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (shownText() != text())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

} // namespace Reports
