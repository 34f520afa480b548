// The collector's store (RawStore) taken through steps, in a process of its
// own, so that a test can preload a library that records its file steps:
//   orvane_test_store <collector folder> <step>...
// A step is "chunk:LINE[|LINE...]" (the records of one read, StoreChunk),
// "now:LINE" (an external call-record row, storeNow), "stop" (the tokens
// of stores counted done deleted, as the collector's stop does) or "full"
// (the spool takes nothing more, as on a full disk). The store
// is set up from the registry (ORVANE_REGISTRY) as the collector sets up its
// own: the database, CollectDB. After each step, "returned STEP" is appended
// to the file ORVANE_TRACE_LOG names, the log the preloaded library writes.
// Exits 0 once every step is done; 1 with the reason on standard error when a
// step failed; 2 on a bad call.
#include "collector/CollectorSettings.h"
#include "collector/RawStore.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace Collector;

namespace {

void noteReturned(const QString& step)
{
    const QString log = qEnvironmentVariable("ORVANE_TRACE_LOG");
    QFile file(log);
    if (!log.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write("returned " + step.toUtf8() + '\n');
}

// The site the records come from.
const QString Site = QStringLiteral("9S9");

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "orvane_test_store <collector folder> <step>...\n");
        return 2;
    }
    QStringList problems;
    const CollectorSettings settings = CollectorSettings::read(&problems);
    RawStore store(arguments[1]);
    store.setDatabase(settings.database);
    store.setCollectToInbox(settings.CollectToInbox);
    for (const QString& step : arguments.mid(2)) {
        const QString kind = step.section(QLatin1Char(':'), 0, 0);
        const QString text = step.section(QLatin1Char(':'), 1);
        QString error;
        bool done = true;
        if (kind == QLatin1String("chunk")) {
            QList<CapturedRecord> rows;
            for (const QString& line : text.split(QLatin1Char('|')))
                rows.append({Site, line + QStringLiteral("\r\n"), Clock::now()});
            done = store.StoreChunk(rows);
        } else if (kind == QLatin1String("now")) {
            done = store.storeNow({Site, text + QStringLiteral("\r\n"), Clock::now()}, &error);
        } else if (kind == QLatin1String("stop")) {
            store.forgetDoneTokens();
        } else if (kind == QLatin1String("full")) {
            store.spool().setCapacity(0);
        } else {
            std::fprintf(stderr, "unknown step %s\n", qPrintable(step));
            return 2;
        }
        noteReturned(step);
        if (!done) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(step), qPrintable(error));
            return 1;
        }
    }
    return 0;
}
