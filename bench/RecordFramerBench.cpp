// The collector's framer alone on a burst of typical SMDR lines cut into
// reads of 64 bytes (about a record a read, the worst case), of a TCP
// segment (1,460) and of 64 KB: the records of benchSizes() framed a
// second, three runs a size (bound: at least 100,000, five times what the
// collector must store from its PBXs, so framing stays a small share of the
// collector's time). A record lost or split fails the benchmark.
#include "bench/BenchApplication.h"
#include "bench/BenchDatabase.h"
#include "bench/Figures.h"
#include "collector/RecordFramer.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>

using namespace Collector;

namespace {

constexpr double RecordsPerSecondBound = 100000;

// The records cut into reads of the size a socket hands over.
QList<QByteArray> burst(int records, int readSize)
{
    QByteArray all;
    for (int i = 0; i < records; ++i) {
        all += QByteArray("12/03 09:") + QByteArray::number(10 + i % 50) + " 00:02:10 T" + QByteArray::number(1000 + i % 900)
            + " 2201 01614960000        0 A001 ***\n";
    }
    QList<QByteArray> reads;
    for (qsizetype at = 0; at < all.size(); at += readSize)
        reads.append(all.mid(at, readSize));
    return reads;
}

// The seconds to frame the reads; -1 when a record was lost or split.
double frameOnce(const QList<QByteArray>& reads, int records)
{
    QElapsedTimer timer;
    timer.start();
    RecordFramer framer(RecordFramer::Link::Text);
    qint64 count = 0;
    QObject::connect(&framer, &RecordFramer::recordReady, [&count](const QString&) { ++count; });
    for (const QByteArray& read : reads)
        framer.receive(read);
    framer.flush();
    const double seconds = timer.nsecsElapsed() / 1e9;
    return count == records ? seconds : -1;
}

// state.range(0) is the read size.
void BM_RecordFramer(benchmark::State& state)
{
    ensureBenchApplication();
    const int readSize = int(state.range(0));
    for (auto _ : state) {
        for (const int records : benchSizes()) {
            const QList<QByteArray> reads = burst(records, readSize);
            QList<double> rates;
            for (int run = 0; run < Figures::Runs; ++run) {
                const double seconds = frameOnce(reads, records);
                if (seconds < 0) {
                    state.SkipWithError("records lost or split");
                    return;
                }
                rates.append(records / seconds);
            }
            Figures::report(QStringLiteral("Framer, %1 records in reads of %2 bytes: records framed a second")
                                .arg(records)
                                .arg(readSize),
                            rates, Figures::atLeast(RecordsPerSecondBound));
        }
    }
}

BENCHMARK(BM_RecordFramer)->ArgName("ReadSize")->Arg(64)->Arg(1460)->Arg(65536)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
