/*
 * Shrinks a button's or label's font in half-point steps until its caption fits the control's
 * room; shrunk runs the loop and each overload supplies the room and the measure.
 */
#include "platform/gui/CaptionFit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <functional>

namespace {

constexpr double SmallestPoints = 6;

// Shrinks font until needed(font) fits room.
QFont shrunk(QFont font, int room, const std::function<int(const QFont&)>& needed)
{
    // A step is taken only while the next size stays at or above 6 points: 6.5 can reach 6.0,
    // while 6.2 stays as it is.
    while (font.pointSizeF() - 0.5 >= SmallestPoints && needed(font) > room)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    return font;
}

} // namespace

void fitCaption(QPushButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // The room is the style's contents rectangle, so the frame and padding are not counted as room
    // for the caption.
    const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
    const QString text = button->text();
    button->setFont(shrunk(button->font(), room, [&text](const QFont& font) {
        // TextShowMnemonic measures the caption without the ampersand that marks its shortcut key.
        return QFontMetrics(font).size(Qt::TextShowMnemonic, text).width();
    }));
}

void fitCaption(QLabel* label, double points)
{
    QFont font = label->font();
    // Starting from the given size for each text lets a shorter text grow back instead of keeping
    // the last shrunk font.
    font.setPointSizeF(points);
    const int room = label->contentsRect().width() - 2 * label->margin();
    const QString text = label->text();
    label->setFont(shrunk(font, room, [&text](const QFont& f) { return QFontMetrics(f).horizontalAdvance(text); }));
}
