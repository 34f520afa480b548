// The bench's main: Google Benchmark's runs, then the figures that missed
// their bounds (and the benchmarks that failed) listed, and a non-zero exit
// when there is one.
#include "bench/Figures.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// The console's report, noting each benchmark that skipped with an error.
class FailureNotingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                Figures::failedBenchmark(QString::fromStdString(run.benchmark_name()),
                                         QString::fromStdString(run.error_message));
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    FailureNotingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const QStringList misses = Figures::misses();
    std::printf("\n%d figures reported, %lld missed or failed\n", Figures::reported(), qlonglong(misses.size()));
    for (const QString& miss : misses)
        std::printf("  %s\n", qPrintable(miss));
    return misses.isEmpty() ? 0 : 1;
}
