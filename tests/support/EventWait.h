#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

// Lets the event loop run until condition holds or capMs pass; returns
// whether it holds. The cap only keeps a broken test from hanging.
template <typename Condition>
bool waitUntil(Condition condition, int capMs = 10000)
{
    QDeadlineTimer cap(capMs);
    while (!condition()) {
        if (cap.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    return true;
}
