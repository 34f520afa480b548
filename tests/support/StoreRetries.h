#pragma once

#include "collector/RawStore.h"

#include <QEventLoop>
#include <QTimer>

#include <functional>

// Lets a store's retries run until done() holds, a minute at most.
// Header-only: only the collector's test programs link the store.
inline void retryUntil(Collector::RawStore& store, const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer cap;
    QObject::connect(&cap, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&store.retryTimer(), &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    store.retryTimer().setInterval(10);
    cap.start(60000);
    if (!done())
        loop.exec();
}
