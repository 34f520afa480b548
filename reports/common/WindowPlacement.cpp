#include "reports/common/WindowPlacement.h"

#include "platform/gui/Forms.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QMargins>
#include <QObject>
#include <QScreen>
#include <QWidget>

namespace Reports {

namespace WindowPlacement {

namespace {

// Where a window was left: its frame's top left and the frame's margins
// around the client area, as the window manager drew them.
struct Left {
    QPoint frame;
    QMargins margins;
};

QHash<QString, Left>& places()
{
    static QHash<QString, Left> left;
    return left;
}

QString nameOf(const QWidget* window)
{
    return window->objectName().isEmpty() ? Forms::bareClassName(*window->metaObject()) : window->objectName();
}

QRect availableArea(const QWidget* window, const QPoint& near)
{
    const QScreen* screen = QGuiApplication::screenAt(near + QPoint(1, 1));
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

class Placer : public QObject {
public:
    explicit Placer(QWidget* window)
        : QObject(window), m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || event->spontaneous())
            return false;
        if (event->type() == QEvent::Show)
            place();
        else if (event->type() == QEvent::Hide)
            places().insert(nameOf(m_window), {m_window->frameGeometry().topLeft(), frameMargins(m_window)});
        return false;
    }

private:
    // Placed by its client area, which means the same whether or not the
    // window has been on the screen before (its frame is not known until the
    // window manager has drawn it: the margins it had when it was left stand
    // in for it).
    void place()
    {
        const auto found = places().constFind(nameOf(m_window));
        const bool left = found != places().constEnd();
        const QMargins margins = left ? found->margins : frameMargins(m_window);
        const QSize frame = m_window->size().grownBy(margins);
        const QRect available = availableArea(m_window, left ? found->frame : QPoint());
        if (available.isEmpty())
            return;
        const QPoint frameAt = left ? within(found->frame, frame, available) : centred(frame, available);
        m_window->setGeometry(QRect(frameAt + QPoint(margins.left(), margins.top()), m_window->size()));
    }

    QWidget* m_window;
};

} // namespace

QPoint centred(const QSize& frame, const QRect& available)
{
    return {available.left() + qMax(0, (available.width() - frame.width()) / 2),
            available.top() + qMax(0, (available.height() - frame.height()) / 2)};
}

QPoint within(const QPoint& left, const QSize& frame, const QRect& available)
{
    const int x = qMax(available.left(), qMin(left.x(), available.left() + available.width() - frame.width()));
    const int y = qMax(available.top(), qMin(left.y(), available.top() + available.height() - frame.height()));
    return {x, y};
}

void manage(QWidget* window)
{
    new Placer(window);
}

std::optional<QPoint> remembered(const QString& name)
{
    const auto found = places().constFind(name);
    if (found == places().constEnd())
        return std::nullopt;
    return found->frame;
}

void forgetAll()
{
    places().clear();
}

} // namespace WindowPlacement

} // namespace Reports
