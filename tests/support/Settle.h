#pragma once

#include <QCoreApplication>
#include <QEvent>

// Lets deferred deletes and zero-time timers run, as the event loop would
// once a handler returns.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
