// The call store writes every text exactly as it stands, whatever characters
// it holds, on each test server.
#include "loaders/CallStore.h"
#include "support/LoaderDbTest.h"

#include <gtest/gtest.h>

using namespace Loaders;

namespace {

const QString Site = QStringLiteral("081");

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
        sql.execute("DELETE FROM tblphonedata WHERE Site = ?", {Site});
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

INSTANTIATE_TEST_SUITE_P(Servers, CallStoreDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
