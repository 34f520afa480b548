/*
 * Refuses a window to a user without its right. A filter on the window catches every Show event
 * and queues a message box with the refusal text, after which the window is unloaded.
 */
#include "reports/common/WindowRight.h"

#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "reports/common/ProgramValues.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace Reports {

namespace {

class RefusedWindow : public QObject {
public:
    RefusedWindow(QWidget* window, const QString& notPermitted)
        : QObject(window), m_text(notPermitted)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            const QPointer<QWidget> window = static_cast<QWidget*>(watched);
            const QString text = m_text;
            // The zero-time timer lets the show finish first. The window is the timer's context,
            // so the call is dropped if the window is destroyed beforehand. The QPointer is
            // checked again because the window can go while the modal box is open.
            QTimer::singleShot(0, window, [window, text] {
                MessageBox::show(text, ReportsTitle, MessageBox::Icon::Exclamation);
                if (window)
                    Forms::Unload(window);
            });
        }
        // The event is never consumed, so the window still shows.
        return false;
    }

private:
    QString m_text;
};

} // namespace

void closeWhenShownWithoutRight(QWidget* window, const QString& notPermitted)
{
    new RefusedWindow(window, notPermitted);
}

} // namespace Reports
