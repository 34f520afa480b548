#pragma once

#include "bench/Figures.h"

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

constexpr double BoundMb = 150;
constexpr double GrowthBound = 1.5;

// The figure of a piece of work's peak memory over its runs at one size.
inline void report(const QString& what, qint64 rows, const QList<double>& peaks, double boundMb = BoundMb,
                   int runs = Figures::Runs)
{
    Figures::report(QStringLiteral("%1, %2 rows: peak memory").arg(what).arg(rows), peaks, Figures::under(boundMb),
                    " MB", runs);
}

// The figure of its growth from the smaller size to the larger: each run's
// peak at the larger size over the same run's at the smaller.
inline void reportGrowth(const QString& what, qint64 smallRows, const QList<double>& small, qint64 largeRows,
                         const QList<double>& large)
{
    QList<double> growth;
    for (qsizetype i = 0; i < qMin(small.size(), large.size()); ++i)
        growth.append(small.at(i) > 0 ? large.at(i) / small.at(i) : 0);
    Figures::report(QStringLiteral("%1: peak memory at %2 rows / at %3 rows").arg(what).arg(largeRows).arg(smallRows),
                    growth, Figures::atMost(GrowthBound), "x");
}

} // namespace PeakMemory
