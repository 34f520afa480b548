#include "collector/CollectorService.h"
#include "collector/StoreOutcome.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SqlDialect.h"
#include "support/CollectorRig.h"
#include "support/CuttingRelay.h"
#include "support/EventWait.h"
#include "support/FakePbx.h"
#include "support/StoredLines.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QMap>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace Collector;

namespace {

const QString Site = QStringLiteral("053");
constexpr int kLines = 12;

// The statements of a store, as the relay finds them.
const QByteArray TokenInsert = "INSERT INTO tblrawstores";
const QByteArray RowsInsert = "INSERT INTO tblrawdata";
const QByteArray TokenDelete = "DELETE FROM tblrawstores";
const QByteArray Commit = "COMMIT";
const QByteArray TokenRead = "COUNT(*) AS n FROM tblrawstores";

// A collector whose connection to its server is cut at one point of the
// store of its rows, at several stores one after another, while a PBX sends
// one line a store. Whatever the driver says about the COMMIT, every line
// ends up in tblrawdata once.
class CutConnectionDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        m_rig.configure(m_reg);
        clean();
    }

    void TearDown() override
    {
        m_rig.stop();
        if (!DbConnection.isEmpty())
            clean();
        CloseDatabase();
    }

    void clean() { Recordset(DbConnection).execute("DELETE FROM tblrawdata WHERE SiteID = ?", {Site}); }

    QMap<QString, int> stored() const { return StoredLines::ofSite(Site); }
    QStringList notOnce(const QMap<QString, int>& sent) const { return StoredLines::notOnce(Site, sent); }

    // The lines waiting in the collector's spool.
    static QStringList inSpool(CollectorService& collector)
    {
        QStringList lines;
        for (const CapturedRecord& row : collector.store().spool().readAll().value_or(QList<CapturedRecord>()))
            lines << row.data;
        return lines;
    }

    QString connection() const
    {
        return ConnectionString::forProduct(GetParam(), "127.0.0.1", "ORVUSER",
                                            TestDatabase::fixtureValue("DefaultSQLPass"));
    }

    TempRegistry m_reg;
    CollectorRig m_rig{""};
};

TEST_P(CutConnectionDb, EveryLineIsStoredOnceWhereverTheConnectionIsCut)
{
    using Cut = CuttingRelay::Cut;
    // The server's look at a session of an earlier store.
    const QByteArray sessionCheck = "COUNT(*) AS n FROM " + SqlDialect::forType(GetParam())->sessionList().table.toLatin1();
    // A store of the spool: its line was spooled by a cut before its INSERT.
    const CuttingRelay::Step spooled = {Cut::BeforeStatement, RowsInsert};
    // A store to settle: its COMMIT was run and its answer lost.
    const CuttingRelay::Step unknown = {Cut::AnswerLost, Commit};
    struct Case {
        const char* what;
        QList<CuttingRelay::Step> steps; // one round of cuts
    };
    const QList<Case> cases = {
        {"before the rows' INSERT reaches the server", {{Cut::BeforeStatement, RowsInsert}}},
        {"right after the server's answer to the rows' INSERT", {{Cut::AfterAnswer, RowsInsert}}},
        {"after the COMMIT was sent, before its answer", {{Cut::AfterCommitSent, RowsInsert}}},
        {"the token's INSERT run, its answer lost", {{Cut::AnswerLost, TokenInsert}}},
        {"the rows' INSERT run, its answer lost", {{Cut::AnswerLost, RowsInsert}}},
        {"the DELETE of the tokens of stores done run, its answer lost", {{Cut::AnswerLost, TokenDelete}}},
        {"the COMMIT run, its answer lost", {{Cut::AnswerLost, Commit}}},
        {"the confirmation run, its answer lost", {{Cut::AnswerLost, TokenRead}}},
        {"from the spool: the token's INSERT run, its answer lost", {spooled, {Cut::AnswerLost, TokenInsert}}},
        {"from the spool: the rows' INSERT run, its answer lost", {spooled, {Cut::AnswerLost, RowsInsert}}},
        {"from the spool: the DELETE of tokens run, its answer lost", {spooled, {Cut::AnswerLost, TokenDelete}}},
        {"from the spool: the COMMIT run, its answer lost", {spooled, {Cut::AnswerLost, Commit}}},
        {"from the spool: the confirmation run, its answer lost", {spooled, {Cut::AnswerLost, TokenRead}}},
        {"settling: the session check run, its answer lost", {unknown, {Cut::AnswerLost, sessionCheck}}},
        {"settling: the token read run, its answer lost", {unknown, {Cut::AnswerLost, TokenRead}}},
        {"settling: the settled token's DELETE run, its answer lost", {unknown, {Cut::AnswerLost, TokenDelete}}},
    };
    constexpr int rounds = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        CuttingRelay relay(GetParam());
        ASSERT_NE(relay.port(), 0);
        relay.arm(c.steps, rounds);
        const QString throughRelay = connection() + ";PORT=" + QString::number(relay.port());
        FakePbx pbx;
        ASSERT_TRUE(pbx.listen());
        CollectorService& collector = m_rig.start(
            {CollectorRig::site(Site, pbx.port())}, [throughRelay](const QString& name, QString* error) {
                return Database::openConnection(throughRelay, DatabaseSettings::Timeouts{5, 10}, name, error);
            });
        // The back-off stays short: each round's cut makes it longer.
        collector.store().setRetryWaits(50, 400);
        ASSERT_TRUE(pbx.waitForConnection());

        QMap<QString, int> sent;
        const int cuts = int(c.steps.size()) * rounds;
        for (int i = 0; i < kLines || (relay.cuts() < cuts && i < 4 * kLines); ++i) {
            const QString line = QStringLiteral("CUT %1 line %2").arg(&c - cases.data()).arg(i);
            const QString data = line + "\r\n";
            sent[data] = 1;
            pbx.send({(line + "\n").toLatin1()});
            // Each line is a store of its own: the next is sent once the
            // collector has this one, stored or spooled.
            ASSERT_TRUE(waitUntil([&] { return stored().contains(data) || inSpool(collector).contains(data); }, 60000))
                << line.toStdString();
        }
        EXPECT_TRUE(waitUntil(
            [&] { return stored().size() == sent.size() && !collector.store().hasSpooled(); }, 120000));
        EXPECT_EQ(relay.cuts(), cuts);
        const QStringList odd = notOnce(sent);
        EXPECT_TRUE(odd.isEmpty()) << odd.join(", ").toStdString();
        m_rig.stop();
    }
}

// While a PBX sends a few hundred lines a second, the server ends the
// collector's session every second or so, wherever its store is: no line is
// lost and none is stored twice.
TEST_P(CutConnectionDb, EveryLineIsStoredOnceWhenTheServerEndsTheCollectorsSessions)
{
    // The collector's sessions, as the server names them.
    std::mutex mutex;
    QStringList sessions;
    const QString direct = connection();
    FakePbx pbx;
    ASSERT_TRUE(pbx.listen());
    CollectorService& collector = m_rig.start(
        {CollectorRig::site(Site, pbx.port())}, [&](const QString& name, QString* error) {
            if (!Database::openConnection(direct, DatabaseSettings::Timeouts{5, 10}, name, error))
                return false;
            if (const std::optional<QString> session = StoreOutcome::sessionOf(name)) {
                const std::lock_guard lock(mutex);
                sessions << *session;
            }
            return true;
        });
    collector.store().setRetryWaits(50, 400);
    ASSERT_TRUE(pbx.waitForConnection());

    // On a connection of its own, on a thread of its own, so that an end
    // may come at any point of a store.
    std::atomic<bool> feeding = true;
    std::atomic<int> ended = 0;
    std::thread killer([&] {
        const QString name = QStringLiteral("CollectorSessionKiller");
        QString error;
        if (!Database::openConnection(direct, name, &error))
            return;
        while (feeding) {
            std::this_thread::sleep_for(std::chrono::milliseconds(900));
            QString last;
            {
                const std::lock_guard lock(mutex);
                last = sessions.isEmpty() ? QString() : sessions.last();
            }
            if (last.isEmpty() || StoreOutcome::endSession(name, last) != StoreOutcome::Session::Running)
                continue;
            // Ended once the server no longer lists it.
            for (int look = 0; look < 100 && feeding; ++look) {
                if (StoreOutcome::endSession(name, last) == StoreOutcome::Session::Ended) {
                    ++ended;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        Database::closeConnection(name);
    });

    QMap<QString, int> sent;
    QElapsedTimer feed;
    feed.start();
    for (int i = 0; feed.elapsed() < 12000 || (ended < 3 && feed.elapsed() < 60000); ++i) {
        QList<QByteArray> lines;
        for (int j = 0; j < 3; ++j) {
            const QString line = QStringLiteral("ENDED %1 %2").arg(i).arg(j);
            sent[line + "\r\n"] = 1;
            lines << (line + "\n").toLatin1();
        }
        pbx.send(lines);
        waitUntil([] { return false; }, 10);
    }
    feeding = false;
    killer.join();
    EXPECT_GE(ended, 1) << "no session of the collector was ended";
    EXPECT_TRUE(waitUntil(
        [&] { return !collector.store().hasSpooled() && stored().size() == sent.size(); }, 120000));
    const QStringList odd = notOnce(sent);
    EXPECT_TRUE(odd.isEmpty()) << odd.join(", ").toStdString();
    m_rig.stop();
}

INSTANTIATE_TEST_SUITE_P(Servers, CutConnectionDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
