#include "reports/reports/StoredCostWindow.h"
#include "reports/costing/LookupService.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/RolledBackTransaction.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace Reports;

// The stored costs read a window of call IDs at a time give the answers of
// the whole table loaded at once, with one read for the windows of one
// number of digits rather than a statement per call or the whole table in
// memory.
namespace {

class StoredCostWindowDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
    }
    void TearDown() override { CloseDatabase(); }

    TempRegistry m_registry;
};

TEST_P(StoredCostWindowDb, GivesTheWholeTablesAnswersAWindowAtATime)
{
    RolledBackTransaction scope(DbConnection, {"tblcostcount"});
    ASSERT_TRUE(scope.started()) << scope.error().toStdString();
    Recordset sql(DbConnection);
    ASSERT_TRUE(sql.execute("DELETE FROM tblcostcount")) << sql.lastError().toStdString();
    constexpr qint64 Last = 4 * StoredCostWindow::Span + 10;
    // Costs for most calls, two for a few (the one written first counts),
    // at both edges of a window: more rows of four digits than a page of
    // the read holds.
    QList<std::pair<qint64, QString>> costs;
    for (qint64 id = 1; id <= Last; ++id) {
        if (id % 7 != 3)
            costs.append({id, QString::number(id) + ".07"});
    }
    for (const qint64 id : {qint64(8), StoredCostWindow::Span, StoredCostWindow::Span + 1, Last})
        costs.append({id, "9.99"});
    costs.append({1, "1.11"});
    for (qsizetype at = 0; at < costs.size(); at += 500) {
        QStringList marks;
        QVariantList values;
        for (const auto& [id, cost] : costs.mid(at, 500)) {
            marks.append("(?, ?)");
            values << QString::number(id) << cost;
        }
        ASSERT_TRUE(sql.execute("INSERT INTO tblcostcount (DataID, Cost) VALUES " + marks.join(", "), values))
            << sql.lastError().toStdString();
    }

    QString error;
    const std::shared_ptr<const LookupService> whole =
        LookupService::load(DbConnection, {LookupTable::CostCount}, &error);
    ASSERT_TRUE(whole) << error.toStdString();
    StoredCostWindow window(DbConnection);
    for (qint64 id = 1; id <= Last; ++id) {
        const QString call = QString::number(id);
        ASSERT_EQ(window.cost(call), whole->storedCost(call)) << id;
    }
    EXPECT_FALSE(window.failed()) << window.lastError().toStdString();
    EXPECT_EQ(window.cost(u"1"), "1.07"); // back to an earlier window
    EXPECT_EQ(window.cost(u"x"), std::nullopt);
    // A read for each number of digits (1-9, 10-99, 100-999, and 1000-8010
    // in four windows), then the first again.
    EXPECT_EQ(window.reads(), 5);
    // A call far past the last window starts a read there.
    EXPECT_EQ(window.cost(u"1000"), "1000.07");
    EXPECT_EQ(window.cost(u"8000"), "8000.07");
    EXPECT_EQ(window.reads(), 7);
}

// The windows give the whole table's answers however the costs were
// written: in call order or against it, with other texts and later costs
// of the same calls among them, and with or without calls of longer IDs
// (read as ranges of texts or as the windows' IDs listed).
TEST_P(StoredCostWindowDb, GivesTheWholeTablesAnswersWhateverTheOrderCostsWereWrittenIn)
{
    RolledBackTransaction scope(DbConnection, {"tblcostcount", "tblphonedata"});
    ASSERT_TRUE(scope.started()) << scope.error().toStdString();
    Recordset sql(DbConnection);
    constexpr qint64 Last = 3 * StoredCostWindow::Span + 5;
    // The costs of calls first to last in order, every fifth call none, and
    // after every hundredth a text that is no call's or another call's.
    const auto pass = [](qint64 first, qint64 last, const QString& cents) {
        const QStringList others = {"0123", " 123", "+123", "12x4", "12", "123456", "3"};
        QList<std::pair<QString, QString>> rows;
        for (qint64 id = first; first <= last ? id <= last : id >= last; id += first <= last ? 1 : -1) {
            if (id % 5 != 4)
                rows.append({QString::number(id), QString::number(id) + cents});
            if (id % 100 == 0)
                rows.append({others.at(id / 100 % others.size()), "7.77"});
        }
        return rows;
    };
    struct Layout {
        const char* name;
        QList<std::pair<QString, QString>> rows;
    };
    const Layout layouts[] = {
        {"in call order", pass(0, Last, ".01")},
        {"against call order", pass(Last, 0, ".01")},
        // A second pass over some calls: the first one's costs count.
        {"a later pass", pass(0, Last, ".01") + pass(1500, 2500, ".02")},
        // A few calls' first costs written after everything else.
        {"a few written last", pass(10, Last, ".01") + pass(0, 9, ".03") + pass(2999, 3001, ".03")},
    };
    for (const bool longerCalls : {false, true}) {
        ASSERT_TRUE(sql.execute("DELETE FROM tblphonedata")) << sql.lastError().toStdString();
        // The highest call: with it 100000, a call's ID can begin with the
        // digits of every window.
        ASSERT_TRUE(sql.execute("INSERT INTO tblphonedata (ID, Date) VALUES (?, '01/01/2024')",
                                {longerCalls ? 100000 : Last}))
            << sql.lastError().toStdString();
        for (const Layout& layout : layouts) {
            const std::string name = std::string(layout.name) + (longerCalls ? ", longer calls" : "");
            ASSERT_TRUE(sql.execute("DELETE FROM tblcostcount")) << sql.lastError().toStdString();
            for (qsizetype at = 0; at < layout.rows.size(); at += 500) {
                QStringList marks;
                QVariantList values;
                for (const auto& [dataId, cost] : layout.rows.mid(at, 500)) {
                    marks.append("(?, ?)");
                    values << dataId << cost;
                }
                ASSERT_TRUE(sql.execute("INSERT INTO tblcostcount (DataID, Cost) VALUES " + marks.join(", "), values))
                    << sql.lastError().toStdString();
            }
            QString error;
            const std::shared_ptr<const LookupService> whole =
                LookupService::load(DbConnection, {LookupTable::CostCount}, &error);
            ASSERT_TRUE(whole) << error.toStdString();
            StoredCostWindow window(DbConnection);
            // Past the last call too: a cost stored for an ID without a call.
            for (qint64 id = 0; id <= Last + 10; ++id) {
                const QString call = QString::number(id);
                ASSERT_EQ(window.cost(call), whole->storedCost(call)) << name << " " << id;
            }
            EXPECT_EQ(window.cost(u"123456"), "7.77") << name;
            EXPECT_FALSE(window.failed()) << name << " " << window.lastError().toStdString();
        }
    }
}

// A call's cost is the lowest ID whose DataID is exactly its digits, read
// as a range of DataID texts (no longer call IDs) or as a list of the
// window's IDs (a call ten times the window's first ID exists).
TEST_P(StoredCostWindowDb, ACallsCostIsTheFirstRowWithExactlyItsDigits)
{
    RolledBackTransaction scope(DbConnection, {"tblcostcount", "tblphonedata"});
    ASSERT_TRUE(scope.started()) << scope.error().toStdString();
    Recordset sql(DbConnection);
    ASSERT_TRUE(sql.execute("DELETE FROM tblcostcount")) << sql.lastError().toStdString();
    // In ID order: the lowest ID of a DataID comes first.
    const QList<std::pair<QString, QString>> rows = {
        {"012", "0.12"},
        {" 12", "1.20"},
        {"12 ", "12.0"},
        {"+12", "9.12"},
        {"12", "1.00"},
        {"12", "2.00"},
        {"120", "1.21"},
        {"1200", "1.22"},
        {"13", "1.30"},
        {"13", "1.31"},
        {"0", "0.00"},
        {"99", "0.99"},
        {"100", "1.01"},
        {"1x", "9.99"},
        {"15", "1.50"},
        {"2000", "2.01"},
        {"1999", "1.99"},
    };
    for (const auto& [dataId, cost] : rows)
        ASSERT_TRUE(sql.execute("INSERT INTO tblcostcount (DataID, Cost) VALUES (?, ?)", {dataId, cost}))
            << sql.lastError().toStdString();
    struct Case {
        const char16_t* call;
        std::optional<QString> cost;
    };
    const Case cases[] = {
        {u"12", "1.00"}, // not "012", " 12", "12 " or "+12", and the first of two "12"
        {u"13", "1.30"},
        {u"120", "1.21"},
        {u"1200", "1.22"},
        {u"0", "0.00"},
        {u"99", "0.99"},
        {u"100", "1.01"},
        {u"1999", "1.99"},
        {u"2000", "2.01"},
        {u"14", std::nullopt}, // no cost stored
        {u"1", std::nullopt},  // "1x" is no call's
    };
    for (const bool longerCalls : {false, true}) {
        ASSERT_TRUE(sql.execute("DELETE FROM tblphonedata")) << sql.lastError().toStdString();
        if (longerCalls) {
            ASSERT_TRUE(sql.execute("INSERT INTO tblphonedata (ID, Date) VALUES (1000000, '01/01/2024')"))
                << sql.lastError().toStdString();
        }
        StoredCostWindow window(DbConnection);
        for (const Case& c : cases)
            EXPECT_EQ(window.cost(c.call), c.cost) << QString::fromUtf16(c.call).toStdString() << " " << longerCalls;
        EXPECT_FALSE(window.failed()) << window.lastError().toStdString();
    }
}

TEST_P(StoredCostWindowDb, AFailedReadIsNamed)
{
    Database::closeConnection(DbConnection);
    StoredCostWindow window(DbConnection);
    EXPECT_EQ(window.cost(u"1"), std::nullopt);
    EXPECT_TRUE(window.failed());
    EXPECT_TRUE(window.lastError().contains("tblcostcount"));
}

INSTANTIATE_TEST_SUITE_P(Servers, StoredCostWindowDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
