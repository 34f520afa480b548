#pragma once

#include <QByteArray>
#include <QFile>

#include <malloc.h>

// The process's peak resident memory over a stretch of work: the kernel's
// high-water mark (VmHWM), reset to the present use before the work, once
// the heap has given back what earlier work freed.
//
//   PeakMemory::reset();
//   work();
//   const double mb = PeakMemory::megabytes();
namespace PeakMemory {

inline void reset()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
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
