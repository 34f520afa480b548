#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The benchmarks' figures: each is measured Runs times in one run of the
// bench and printed as its min, median and max with its bound and a verdict
// on the median ("pass" or "MISS"). The bench's main (BenchMain.cpp) lists
// the misses at the end and exits non-zero when there is one.
//
//   QList<double> ratios;
//   for (int run = 0; run < Figures::Runs; ++run)
//       ratios.append(measureOnce());
//   Figures::report("MariaDB backup / mariadb-dump, 100000 calls", ratios, Figures::atLeast(0.25));
namespace Figures {

constexpr int Runs = 3;

// What a figure's median must be: at least, at most, or under a limit.
struct Bound {
    enum class Kind {
        AtLeast,
        AtMost,
        Under
    };
    Kind kind;
    double limit;

    bool met(double value) const;
    QString text() const; // ">= 0.25", "<= 3", "< 150"
};

inline Bound atLeast(double limit)
{
    return {Bound::Kind::AtLeast, limit};
}
inline Bound atMost(double limit)
{
    return {Bound::Kind::AtMost, limit};
}
inline Bound under(double limit)
{
    return {Bound::Kind::Under, limit};
}

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

// The spread of the values of a figure's runs (all 0 for none).
Spread spread(QList<double> values);

// Prints "<name>: min 0.21, median 0.26, max 0.27<unit> (bound >= 0.25): pass",
// MISS instead of pass when the median misses the bound, and keeps a miss
// for the end of the bench. A figure with fewer than Runs values (a run
// failed) misses too. Returns whether the figure passed.
// runs: the values a whole figure has, for work too long to repeat.
bool report(const QString& name, const QList<double>& values, const Bound& bound, const char* unit = "",
            int runs = Runs);

// Prints a figure's spread without a bound: a comparison beside a bounded one.
void note(const QString& name, const QList<double>& values, const char* unit = "");

// A benchmark that could not measure its figures (it skipped with an error).
void failedBenchmark(const QString& name, const QString& error);

// The figures that missed and the benchmarks that failed, so far.
QStringList misses();
int reported();

} // namespace Figures
