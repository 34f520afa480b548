#pragma once

#include <QProcess>

// Whether the process ends within capMs. One that does not is killed, so a
// test that fails there leaves nothing running; the cap only keeps a broken
// test from hanging.
inline bool endsWithin(QProcess& process, int capMs)
{
    if (process.state() == QProcess::NotRunning || process.waitForFinished(capMs))
        return true;
    process.kill();
    process.waitForFinished();
    return false;
}
