#include "BenchApplication.h"
#include "collector/RecordFramer.h"

#include <benchmark/benchmark.h>

using namespace Collector;

namespace {

// A burst of typical SMDR lines as a PBX sends them, cut into reads of the
// size a socket hands over.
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

void frameBurst(benchmark::State& state)
{
    ensureBenchApplication();
    const int records = 10000;
    const QList<QByteArray> reads = burst(records, int(state.range(0)));
    qint64 bytes = 0;
    for (const QByteArray& read : reads)
        bytes += read.size();
    for (auto _ : state) {
        RecordFramer framer(RecordFramer::Link::Text);
        qint64 count = 0;
        QObject::connect(&framer, &RecordFramer::recordReady, [&count](const QString&) { ++count; });
        for (const QByteArray& read : reads)
            framer.receive(read);
        framer.flush();
        if (count != records)
            state.SkipWithError("records lost or split");
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.SetBytesProcessed(state.iterations() * bytes);
}

} // namespace

BENCHMARK(frameBurst)->Arg(64)->Arg(1460)->Arg(65536)->Unit(benchmark::kMillisecond);
