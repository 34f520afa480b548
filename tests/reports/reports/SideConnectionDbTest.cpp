#include "reports/reports/SideConnection.h"

#include "reports/common/ReadSnapshot.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QSqlDatabase>

#include <gtest/gtest.h>

using namespace Reports;

namespace {

const QString DataId = QStringLiteral("side-connection");

class SideConnectionDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        clean();
    }
    void TearDown() override
    {
        clean();
        CloseDatabase();
    }

    void clean() { Recordset(DbConnection).execute("DELETE FROM tblcostcount WHERE DataID = ?", {DataId}); }

    // A cost stored and committed by another session.
    void storeElsewhere()
    {
        QString error;
        EXPECT_TRUE(TestDatabase::adminExecute(
            GetParam(), {"INSERT INTO tblcostcount (DataID, Cost) VALUES ('" + DataId + "', '1.50')"}, &error))
            << error.toStdString();
    }

    static int costs(const QString& connection)
    {
        Recordset rs(connection);
        return rs.open("SELECT COUNT(*) FROM tblcostcount WHERE DataID = ?", {DataId}) ? rs.field(0).toInt() : -1;
    }

    TempRegistry m_registry;
};

// On PostgreSQL the side connection is a session of its own that reads the
// run's snapshot, not one of its own taken later; elsewhere it is the run's
// connection. It is closed when it goes.
TEST_P(SideConnectionDb, ReadsInTheRunsSnapshot)
{
    const bool own = GetParam() == "3";
    const QStringList connections = QSqlDatabase::connectionNames();
    {
        ReadSnapshot snapshot(DbConnection, Database::dialect(DbConnection)->server());
        ASSERT_TRUE(snapshot.error().isEmpty()) << snapshot.error().toStdString();
        ASSERT_EQ(costs(DbConnection), 0); // the snapshot is taken by now
        storeElsewhere();
        const SideConnection side(DbConnection, &snapshot);
        EXPECT_EQ(side.name() != DbConnection, own);
        EXPECT_EQ(costs(side.name()), 0);
        EXPECT_EQ(costs(DbConnection), 0);
    }
    EXPECT_EQ(QSqlDatabase::connectionNames(), connections);
    // The run's connection writes again once its snapshot has ended.
    Recordset write(DbConnection);
    EXPECT_TRUE(write.execute("INSERT INTO tblcostcount (DataID, Cost) VALUES (?, ?)", {DataId, "2.00"}))
        << write.lastError().toStdString();

    // Without a snapshot it reads what is stored now.
    const SideConnection side(DbConnection, nullptr);
    EXPECT_EQ(side.name() != DbConnection, own);
    EXPECT_EQ(costs(side.name()), 2);
}

INSTANTIATE_TEST_SUITE_P(Servers, SideConnectionDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
