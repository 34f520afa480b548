// The call store writes every text exactly as it stands, whatever characters
// it holds, on each test server.
#include "loaders/CallStore.h"
#include "shared/RowReader.h"
#include "support/LoaderDbTest.h"

#include <gtest/gtest.h>

using namespace Loaders;

namespace {

const QString Site = QStringLiteral("081");
const QString OtherSite = QStringLiteral("082");

// Texts that mean something to the forms a batch travels in.
const QStringList Texts{
    QStringLiteral("plain"),
    QStringLiteral("\"quoted\""),
    QStringLiteral("back\\slash\\"),
    QStringLiteral("{braces},[brackets]"),
    QStringLiteral("it's"),
    QStringLiteral("NULL"),
    QStringLiteral("  blanks at both ends  "),
    QStringLiteral("tab\there"),
    QStringLiteral("\u00a3 12 caf\u00e9"),
    QStringLiteral("$[0] ?, ? :name"),
    QString(255, QLatin1Char('x')),
};

class CallStoreDb : public LoaderDbTest {
protected:
    void clean() override
    {
        Recordset sql(DbConnection);
        sql.execute("DELETE FROM tblphonedata WHERE Site = ? OR Site = ?", {Site, OtherSite});
        for (const QString& text : Texts)
            sql.execute("DELETE FROM tblbaddata WHERE Data = ?", {Site + text});
    }

    SqlDialect dialect() const { return *SqlDialect::forType(GetParam()); }
};

TEST_P(CallStoreDb, EveryTextIsStoredAsItStands)
{
    QList<CallRecord> records;
    for (const QString& text : Texts) {
        records.append({text, text, text, text, text, text, text, 1, 0, -1, 32767, -32768, text, text, Site});
        records.append({"", "", "", "", "", "", "", 0, 0, 0, 0, 0, "", text, Site});
    }
    CallStore store(DbConnection, dialect());
    for (const CallRecord& record : records)
        store.addCall(record);
    for (const QString& text : Texts)
        store.addRejected(Site + text);
    ASSERT_TRUE(store.commit()) << store.error().toStdString();

    EXPECT_EQ(storedRecords(Site), records);
    for (const QString& text : Texts)
        EXPECT_EQ(count("SELECT COUNT(*) FROM tblbaddata WHERE Data = ?", {Site + text}), 1) << text.toStdString();
}

TEST_P(CallStoreDb, WritesWithinOneTransactionAreRolledBackTogether)
{
    const CallRecord call{"24/07/2025", "09:15", "00:02:15", "2001", "003", "2001", "5551234", 0, 0, 0, 0, 0, "0",
                          "", Site};
    CallStore store(DbConnection, dialect());
    store.addCall(call);
    ASSERT_TRUE(store.write()) << store.error().toStdString();
    store.addCall(call);
    ASSERT_TRUE(store.write()) << store.error().toStdString();
    store.rollback();
    EXPECT_EQ(storedRecords(Site), QList<CallRecord>());

    store.addCall(call);
    ASSERT_TRUE(store.write());
    store.addCall(call);
    ASSERT_TRUE(store.commit());
    EXPECT_EQ(storedRecords(Site), QList<CallRecord>(2, call));
}

// The processor stores each batch while its read of raw rows reads the next
// pages ahead on the same connection: the store's transaction begins and
// ends in the connection's turn, or MariaDB's driver mixes the two exchanges
// (the read then waits for ever).
TEST_P(CallStoreDb, ATransactionTakesTurnsWithAReadAheadOnTheConnection)
{
    constexpr int Rows = 2000;
    const CallRecord call{"24/07/2025", "09:15", "00:02:15", "2001", "003", "2001", "5551234", 0, 0, 0, 0, 0, "0",
                          "", Site};
    CallStore store(DbConnection, dialect());
    for (int i = 0; i < Rows; ++i)
        store.addCall(call);
    ASSERT_TRUE(store.commit()) << store.error().toStdString();

    RowReader reader(DbConnection);
    reader.setMostRowsPerPage(100);
    reader.setReadAhead(true);
    ASSERT_TRUE(reader.open({{"DestNum"}, "tblphonedata", "Site = ?", {Site}, {"ID"}})) << reader.lastError().toStdString();
    CallRecord other = call;
    other.Site = OtherSite;
    int row = 0;
    while (reader.next()) {
        // At a page's first row, as the worker begins the next page.
        if (row++ % 100 == 0) {
            store.addCall(other);
            ASSERT_TRUE(store.write()) << store.error().toStdString();
            ASSERT_TRUE(store.commit()) << store.error().toStdString();
        }
    }
    EXPECT_FALSE(reader.failed()) << reader.lastError().toStdString();
    EXPECT_EQ(row, Rows);
    EXPECT_EQ(storedRecords(OtherSite), QList<CallRecord>(Rows / 100, other));
}

INSTANTIATE_TEST_SUITE_P(Servers, CallStoreDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
