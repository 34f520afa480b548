#include "reports/reports/CallRows.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/RolledBackTransaction.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace Reports;

// A paged read of calls hands out every call as stored, over several pages,
// and a call the caller keeps stays as it was read while later calls come:
// NULLs, empty texts, and texts that grow and shrink from row to row.
namespace {

class CallRowsDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
    }
    void TearDown() override { CloseDatabase(); }

    TempRegistry m_registry;
};

// The stored texts of call i: Account NULL, empty or a text by turns;
// numbers of changing lengths.
std::optional<QString> account(int i)
{
    if (i % 3 == 0)
        return std::nullopt;
    return i % 3 == 1 ? QString() : QStringLiteral("Acc%1").arg(i);
}

QString destination(int i)
{
    return QString(1 + (i * 7) % 13, QLatin1Char('0' + i % 10)) + QString::number(i);
}

TEST_P(CallRowsDb, KeptCallsStayAsReadOverSeveralPages)
{
    RolledBackTransaction scope(DbConnection, {"tblphonedata"});
    ASSERT_TRUE(scope.started()) << scope.error().toStdString();
    Recordset sql(DbConnection);
    ASSERT_TRUE(sql.execute("DELETE FROM tblphonedata")) << sql.lastError().toStdString();
    const int count = 2 * CallRows::PageRows + 5;
    for (int first = 0; first < count; first += 500) {
        QStringList values;
        for (int i = first; i < qMin(count, first + 500); ++i) {
            const std::optional<QString> acc = account(i);
            values.append(QStringLiteral("('%1/01/2024', '%2', 'Ext%3', '%4', %5, %6)")
                              .arg(1 + i % 28)
                              .arg(i % 2 ? QStringLiteral("10:00") : QString())
                              .arg(i)
                              .arg(destination(i))
                              .arg(acc ? QLatin1Char('\'') + *acc + QLatin1Char('\'') : QStringLiteral("NULL"))
                              .arg(i % 10 == 0 ? 1 : 0));
        }
        ASSERT_TRUE(sql.execute("INSERT INTO tblphonedata (Date, Time, Extension, DestNum, Account, Internal) VALUES "
                                + values.join(", ")))
            << sql.lastError().toStdString();
    }

    CallRows calls(DbConnection);
    ASSERT_TRUE(calls.openPaged({}, {})) << calls.lastError().toStdString();
    QList<CallFields> kept;
    while (const std::optional<CallFields> call = calls.next())
        kept.append(*call);
    ASSERT_FALSE(calls.failed()) << calls.lastError().toStdString();
    ASSERT_EQ(kept.size(), count);
    qint64 lastId = -1;
    for (int i = 0; i < count; ++i) {
        const CallFields& call = kept.at(i);
        SCOPED_TRACE(i);
        ASSERT_TRUE(call.ID);
        EXPECT_GT(call.ID->toLongLong(), lastId);
        lastId = call.ID->toLongLong();
        EXPECT_EQ(call.Date, QStringLiteral("%1/01/2024").arg(1 + i % 28));
        EXPECT_EQ(call.Time.value_or("NULL"), i % 2 ? QStringLiteral("10:00") : QString());
        EXPECT_EQ(call.Extension, QStringLiteral("Ext%1").arg(i));
        EXPECT_EQ(call.DestNum, destination(i));
        EXPECT_EQ(call.Account.has_value(), account(i).has_value());
        EXPECT_EQ(call.Account.value_or(QString()), account(i).value_or(QString()));
        EXPECT_EQ(call.Internal, i % 10 == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_FALSE(call.OrigNum);   // never written: NULL
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, CallRowsDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
