#include "platform/MessageBox.h"
#include "reports/costing/ComputeCosts.h"
#include "shared/Database.h"
#include "shared/Recordset.h"

#include <QSqlDatabase>
#include "support/RefusingCheck.h"
#include "support/ServerStatistics.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QMap>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Reports;

// The Compute Costs run on the real servers, on a connection of its own:
// tblcostcount is rebuilt from the tariffs and the answered external calls
// in one transaction. The test's calls carry a site of their own; the
// tariffs are put back afterwards.
namespace {

const QString TestSite = QStringLiteral("C20");

struct TestCall {
    const char* duration;
    const char* destNum;
    int internal;
};

class ComputeCostsDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.open("SELECT Number, Cost, CostID FROM tblcosts"));
        for (; !rs.eof(); rs.moveNext())
            m_savedTariff.append({rs.field("Number"), rs.field("Cost"), rs.field("CostID")});
        removeTestCalls();
        m_opened = true;
    }

    void TearDown() override
    {
        if (m_opened) {
            Recordset sql(DbConnection);
            removeTestCalls();
            sql.execute("DELETE FROM tblcostcount");
            sql.execute("DELETE FROM tblcosts");
            for (const QStringList& row : m_savedTariff)
                sql.execute("INSERT INTO tblcosts (Number, Cost, CostID) VALUES (?, ?, ?)", {row[0], row[1], row[2]});
        }
        CloseDatabase();
        MessageBox::clearScript();
    }

    static void removeTestCalls()
    {
        Recordset(DbConnection).execute("DELETE FROM tblphonedata WHERE Site = ?", {TestSite});
    }

    static void setTariff(const QList<QPair<QString, QString>>& rates)
    {
        Recordset sql(DbConnection);
        ASSERT_TRUE(sql.execute("DELETE FROM tblcosts"));
        for (const auto& [number, cost] : rates)
            ASSERT_TRUE(sql.execute("INSERT INTO tblcosts (Number, Cost, CostID) VALUES (?, ?, '99')", {number, cost}));
    }

    // Adds the calls and returns their IDs in order.
    static QStringList addCalls(const QList<TestCall>& calls)
    {
        QStringList ids;
        Recordset sql(DbConnection);
        // In statements of up to 200 rows, so a thousand calls go in quickly.
        for (qsizetype first = 0; first < calls.size(); first += 200) {
            QStringList rows;
            QVariantList values;
            for (qsizetype i = first; i < qMin(calls.size(), first + 200); ++i) {
                rows << "('01/02/2025', '10:00', ?, '2001', ?, ?, ?)";
                values << QString::fromLatin1(calls[i].duration) << QString::fromLatin1(calls[i].destNum)
                       << calls[i].internal << TestSite;
            }
            EXPECT_TRUE(sql.execute("INSERT INTO tblphonedata (Date, Time, Duration, Extension, DestNum, Internal, Site) "
                                    "VALUES "
                                        + rows.join(", "),
                                    values))
                << sql.lastError().toStdString();
        }
        EXPECT_TRUE(sql.open("SELECT ID FROM tblphonedata WHERE Site = ? ORDER BY ID", {TestSite}));
        for (; !sql.eof(); sql.moveNext())
            ids.append(sql.field("ID"));
        return ids;
    }

    // tblcostcount as DataID -> Cost.
    static QMap<QString, QString> costs()
    {
        QMap<QString, QString> rows;
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT DataID, Cost FROM tblcostcount"));
        for (; !rs.eof(); rs.moveNext())
            rows.insert(rs.field("DataID"), rs.field("Cost"));
        return rows;
    }

    static ComputeCostsResult run(const QString& billing)
    {
        return computeCosts(programDatabaseSettings(), billing);
    }

    TempRegistry m_registry;
    QList<QStringList> m_savedTariff;
    bool m_opened = false;
};

TEST_P(ComputeCostsDb, AnsweredExternalCallsByBillingUnit)
{
    setTariff({{"0800", "2.00"}, {"Default", "1.00"}});
    const QStringList ids = addCalls({
        {"01:02:03", "08001234", 0},
        {"00:00:00", "08001234", 0}, // unanswered
        {"00:05:00", "08001234", 1}, // internal
        {"00:00:01", "0900", 0},
        {"00:05:00", "080", 0},
    });
    ASSERT_EQ(ids.size(), 5);
    struct Case {
        const char* billing;
        const char* first;
        const char* fourth;
        const char* fifth;
    };
    const Case cases[] = {
        {"", "1.26", "0.01", "0.05"}, // empty: per minute
        {"M", "1.26", "0.01", "0.05"},
        {"m", "74.46", "0.01", "3.00"}, // case counts: per second
        {"S", "74.46", "0.01", "3.00"},
    };
    for (const Case& c : cases) {
        const ComputeCostsResult result = run(QString::fromLatin1(c.billing));
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        const QMap<QString, QString> written = costs();
        EXPECT_EQ(written.value(ids[0]), QString::fromLatin1(c.first)) << c.billing;
        EXPECT_FALSE(written.contains(ids[1]));
        EXPECT_FALSE(written.contains(ids[2]));
        EXPECT_EQ(written.value(ids[3]), QString::fromLatin1(c.fourth)) << c.billing;
        EXPECT_EQ(written.value(ids[4]), QString::fromLatin1(c.fifth)) << c.billing;
        EXPECT_EQ(result.rows, written.size());
    }
}

// The costs written are analysed at the end of the run, as the programs'
// login, so a report right after it is planned on statistics that count
// them (here from a table the server last counted empty).
TEST_P(ComputeCostsDb, LeavesTheServersStatisticsCountingTheCosts)
{
    setTariff({{"Default", "1.00"}});
    QList<TestCall> calls;
    for (int i = 0; i < 400; ++i)
        calls.append({"00:01:00", "01132000000", 0});
    ASSERT_EQ(addCalls(calls).size(), 400);
    ASSERT_TRUE(Recordset(DbConnection).execute("DELETE FROM tblcostcount"));
    if (GetParam() == "3") { // the setup's tables are not the login's own, so ANALYZE alone would be skipped
        Recordset owner(DbConnection);
        ASSERT_TRUE(owner.open("SELECT pg_has_role(relowner, 'USAGE') FROM pg_class WHERE relname = 'tblcostcount'"));
        ASSERT_FALSE(owner.value(owner.fieldNames().value(0)).toBool());
    }
    QString error;
    ASSERT_TRUE(ServerStatistics::analyse(GetParam(), "tblcostcount", &error)) << error.toStdString();
    ASSERT_EQ(ServerStatistics::rows(GetParam(), "tblcostcount", &error), 0) << error.toStdString();

    const ComputeCostsResult result = run("M");
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    ASSERT_GE(result.rows, 400);
    EXPECT_EQ(ServerStatistics::rows(GetParam(), "tblcostcount", &error), result.rows) << error.toStdString();
}

TEST_P(ComputeCostsDb, NoDefaultRateCostsNothing)
{
    setTariff({{"0800", "2.00"}});
    const QStringList ids = addCalls({{"00:10:00", "0900123", 0}, {"00:10:00", "0800123", 0}});
    const ComputeCostsResult result = run("M");
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(costs().value(ids[0]), "0.00");
    EXPECT_EQ(costs().value(ids[1]), "0.20");
}

TEST_P(ComputeCostsDb, AnswerNoKeepsTheRows)
{
    setTariff({{"Default", "1.00"}});
    const QStringList ids = addCalls({{"00:10:00", "0900123", 0}});
    ASSERT_TRUE(run("M").ok);
    setTariff({{"Default", "5.00"}});
    MessageBox::setMode(MessageBox::Mode::Scripted);
    MessageBox::scriptAnswer(MessageBox::Result::No);
    if (askToComputeCosts())
        run("M");
    EXPECT_EQ(costs().value(ids[0]), "0.10");
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown()[0].text, ComputeCostsQuestion);
    EXPECT_EQ(MessageBox::shown()[0].title, "Call Costs");
    EXPECT_EQ(MessageBox::shown()[0].buttons, MessageBox::Buttons::YesNo);
    EXPECT_EQ(MessageBox::shown()[0].icon, MessageBox::Icon::Information);
}

// A failure part-way (a later batch refused by the server) rolls everything
// back: the costs of the run before stay, and the result says what failed.
TEST_P(ComputeCostsDb, AFailurePartWayKeepsTheOldCosts)
{
    setTariff({{"Default", "1.00"}});
    QList<TestCall> calls;
    const int count = ComputeCostsBatchRows * 2 + 50;
    for (int i = 0; i < count - 1; ++i)
        calls.append({"00:01:00", "0900123", 0});
    calls.append({"00:01:00", "0800123", 0}); // the call the server refuses to cost at 0.03
    const QStringList ids = addCalls(calls);
    ASSERT_EQ(ids.size(), count);
    ASSERT_TRUE(run("M").ok);
    const QMap<QString, QString> before = costs();
    ASSERT_EQ(before.value(ids.last()), "0.01");

    setTariff({{"Default", "2.00"}, {"0800", "3.00"}});
    RefusingCheck refuse(GetParam(), "tblcostcount", "Cost", "0.03");
    ASSERT_TRUE(refuse.added());
    QList<int> written;
    const ComputeCostsResult result =
        computeCosts(programDatabaseSettings(), "M", [&written](int done, int) { written.append(done); });
    EXPECT_FALSE(result.ok);
    EXPECT_GE(written.size(), 2); // refused part-way, after rows were written
    EXPECT_TRUE(result.error.contains("could not be written")) << result.error.toStdString();
    EXPECT_TRUE(computeCostsFailedText(result).contains("kept"));
    EXPECT_EQ(costs(), before);
}

// The run on a worker thread with its own connection, reporting progress.
TEST_P(ComputeCostsDb, RunsOnAWorkerThread)
{
    setTariff({{"Default", "1.00"}});
    QList<TestCall> calls;
    for (int i = 0; i < ComputeCostsBatchRows + 1; ++i)
        calls.append({"00:02:00", "0900123", 0});
    const QStringList ids = addCalls(calls);
    const DatabaseSettings settings = programDatabaseSettings();
    ComputeCostsResult result;
    QList<QPair<int, int>> progress;
    std::thread worker([&] {
        result = computeCosts(settings, "M", [&progress](int done, int total) { progress.append({done, total}); });
    });
    worker.join();
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    ASSERT_GE(progress.size(), 3);
    EXPECT_EQ(progress.first().first, 0);
    EXPECT_EQ(progress.last(), qMakePair(result.rows, result.rows));
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_GT(progress[i].first, progress[i - 1].first);
    EXPECT_EQ(costs().value(ids.last()), "0.02");
    EXPECT_TRUE(DbConnection.isEmpty() || Database::connection(DbConnection).isOpen()); // the shared one untouched
}

// Two runs at once: the second starts once the first has begun, and the
// first waits for it to end (or for ten seconds) before it writes. The
// second finds one running and changes nothing; every call is costed once.
TEST_P(ComputeCostsDb, ASecondRunAtOnceSaysOneIsRunning)
{
    setTariff({{"Default", "1.00"}});
    const QStringList ids = addCalls(QList<TestCall>(ComputeCostsBatchRows + 1, {"00:02:00", "0900123", 0}));
    ASSERT_TRUE(run("M").ok); // the costs of an earlier run are there
    const DatabaseSettings settings = programDatabaseSettings();
    ComputeCostsResult second;
    std::atomic<bool> secondEnded = false;
    std::thread worker;
    const ComputeCostsResult first = computeCosts(settings, "M", [&](int done, int) {
        if (done != 0 || worker.joinable())
            return;
        worker = std::thread([&] {
            second = computeCosts(settings, "M");
            secondEnded = true;
        });
        for (int waited = 0; !secondEnded && waited < 10000; waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    ASSERT_TRUE(worker.joinable());
    worker.join();
    EXPECT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.error, ComputeCostsBusy);
    Recordset rows(DbConnection);
    ASSERT_TRUE(rows.open("SELECT COUNT(*) FROM tblcostcount"));
    EXPECT_EQ(rows.field(0).toInt(), ids.size());
}

TEST_P(ComputeCostsDb, AServerThatCannotBeReachedIsNamed)
{
    DatabaseSettings nowhere = programDatabaseSettings();
    nowhere.password = QStringLiteral("not the password");
    const ComputeCostsResult result = computeCosts(nowhere, "M");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Servers, ComputeCostsDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
