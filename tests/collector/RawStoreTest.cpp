#include "collector/RawStore.h"
#include "support/EventWait.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Collector;

namespace {

// While the database is down, a record costs an append to the spool: the
// database is not tried again, nor the spool read, until the retry timer
// says so, however many records come in.
TEST(RawStore, AnOutageCostsOneTryNotOnePerRecord)
{
    QTemporaryDir dir;
    RawStore store(dir.path());
    int tries = 0;
    store.setOpener([&tries](const QString&, QString* error) {
        ++tries;
        *error = "The database does not answer.";
        return false;
    });
    store.retryTimer().stop();

    struct Step {
        int records;
        int triesAfter;
        qsizetype spooledAfter;
    };
    const Step steps[] = {{1, 1, 1}, {1, 1, 2}, {500, 1, 502}};
    for (const Step& step : steps) {
        for (int i = 0; i < step.records; ++i)
            EXPECT_FALSE(store.StoreChunk({{"001", QString("R%1").arg(i), {}}}));
        EXPECT_EQ(tries, step.triesAfter) << step.records;
        EXPECT_TRUE(store.isOffline());
        EXPECT_EQ(store.spool().readAll().value().size(), step.spooledAfter);
    }
    // A stop's drain does not wait for a database known to be down.
    EXPECT_FALSE(store.drain());
    EXPECT_EQ(tries, 1);

    // The retry timer tries again, each time after twice the wait.
    store.retryTimer().setInterval(10);
    store.retryTimer().start();
    ASSERT_TRUE(waitUntil([&] { return tries == 5; }));
    store.retryTimer().stop();
    EXPECT_EQ(store.retryTimer().interval(), 160);
    EXPECT_EQ(store.spool().readAll().value().size(), 502);
}

} // namespace
