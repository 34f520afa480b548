#include "reports/common/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QObject>
#include <QScreen>
#include <QWidget>

namespace WindowPlacement {

namespace {

QHash<QString, QPoint>& places()
{
    static QHash<QString, QPoint> left;
    return left;
}

QString nameOf(const QWidget* window)
{
    return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                          : window->objectName();
}

QRect availableArea(const QWidget* window, const QPoint& near)
{
    const QScreen* screen = QGuiApplication::screenAt(near + QPoint(1, 1));
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

class Placer : public QObject {
public:
    explicit Placer(QWidget* window) : QObject(window), m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || event->spontaneous())
            return false;
        if (event->type() == QEvent::Show)
            place();
        else if (event->type() == QEvent::Hide)
            places().insert(nameOf(m_window), m_window->pos());
        return false;
    }

private:
    // Before the window is mapped, its frame is not known yet: its size is
    // the best guess.
    void place()
    {
        const QSize frame = m_window->frameGeometry().size().expandedTo(m_window->size());
        const std::optional<QPoint> left = remembered(nameOf(m_window));
        const QRect available = availableArea(m_window, left.value_or(QPoint()));
        if (available.isEmpty())
            return;
        m_window->move(left ? within(*left, frame, available) : centred(frame, available));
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
    return *found;
}

void forgetAll()
{
    places().clear();
}

} // namespace WindowPlacement
