#pragma once

#include <QFile>
#include <QString>

#include <malloc.h>

// The process's peak resident memory (VmHWM) over one measured piece of
// work: reset() before it, megabytes() after it.
namespace PeakMemory {

// Hands freed memory back first, so the peak starts from what is in use.
inline void reset()
{
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

inline double megabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

} // namespace PeakMemory
