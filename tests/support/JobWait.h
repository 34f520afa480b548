#pragma once

#include "platform/gui/Job.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

// Waits for the end of the job running for the window: returns once its
// finished signal has been delivered (the window's own handlers of it have
// run by then), at once when none runs. The cap only keeps a broken test
// from hanging; false when it was reached.
inline bool waitForJobEnd(QWidget* window, int capMs = 60000)
{
    if (!Job::isRunning(window))
        return true;
    QEventLoop loop;
    for (Job* job : window->findChildren<Job*>())
        QObject::connect(job, &Job::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(capMs, &loop, &QEventLoop::quit);
    loop.exec();
    return !Job::isRunning(window);
}
