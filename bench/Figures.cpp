/*
 * Turns each benchmark's measured values into a printed verdict and keeps a process-wide record of
 * the outcome. report sorts the values through spread, judges only the median against a Bound,
 * prints one line and adds any miss to a mutex-guarded tally. failedBenchmark adds to the same
 * miss list without counting a report, and note prints a spread with no effect on the tally.
 * misses and reported read the tally back under the same lock.
 */
#include "bench/Figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace Figures {

namespace {

struct Tally {
    std::mutex mutex;
    QStringList misses;
    int reported = 0;
};

// A function-local static, so the one tally is built on first use and shared by every caller.
Tally& tally()
{
    static Tally t;
    return t;
}

QString number(double value)
{
    // Three decimals for a non-zero value under 10 in magnitude, otherwise one: 0.2567 prints
    // "0.257", 12.34 prints "12.3" and 0 prints "0.0".
    return QString::number(value, 'f', value != 0 && std::abs(value) < 10 ? 3 : 1);
}

} // namespace

bool Bound::met(double value) const
{
    switch (kind) {
    case Kind::AtLeast:
        return value >= limit;
    case Kind::AtMost:
        return value <= limit;
    case Kind::Under:
        return value < limit;
    }
    return false;
}

QString Bound::text() const
{
    const char* sign = kind == Kind::AtLeast ? ">=" : kind == Kind::AtMost ? "<="
                                                                           : "<";
    return QStringLiteral("%1 %2").arg(QLatin1String(sign), QString::number(limit));
}

Spread spread(QList<double> values)
{
    if (values.isEmpty())
        return {};
    std::sort(values.begin(), values.end());
    // The list is a copy, so sorting leaves the caller's values alone. The median is the element
    // at size/2: the middle of three, and for [1, 2, 3, 4] index 2, so 3.
    return {values.first(), values.at(values.size() / 2), values.last()};
}

bool report(const QString& name, const QList<double>& values, const Bound& bound, const char* unit, int runs)
{
    const Spread s = spread(values);
    // With 2 values of 3 runs, the figure misses even when its median meets the bound.
    const bool whole = values.size() >= runs;
    const bool passed = whole && bound.met(s.median);
    QString line = QStringLiteral("%1: min %2, median %3, max %4%5 (bound %6%5): %7")
                       .arg(name, number(s.min), number(s.median), number(s.max), QLatin1String(unit), bound.text(),
                            passed ? QStringLiteral("pass") : QStringLiteral("MISS"));
    if (!whole)
        line += QStringLiteral(" (%1 of %2 runs measured)").arg(values.size()).arg(runs);
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
    // The line is printed before the lock is taken.
    const std::lock_guard lock(tally().mutex);
    ++tally().reported;
    if (!passed)
        tally().misses.append(line);
    return passed;
}

void note(const QString& name, const QList<double>& values, const char* unit)
{
    const Spread s = spread(values);
    std::printf("%s: min %s, median %s, max %s%s (no bound)\n", qPrintable(name), qPrintable(number(s.min)),
                qPrintable(number(s.median)), qPrintable(number(s.max)), unit);
    std::fflush(stdout);
}

void failedBenchmark(const QString& name, const QString& error)
{
    const std::lock_guard lock(tally().mutex);
    // A failure joins the misses but is not counted in reported.
    tally().misses.append(name + QStringLiteral(" failed: ") + error);
}

QStringList misses()
{
    const std::lock_guard lock(tally().mutex);
    return tally().misses;
}

int reported()
{
    const std::lock_guard lock(tally().mutex);
    return tally().reported;
}

} // namespace Figures
