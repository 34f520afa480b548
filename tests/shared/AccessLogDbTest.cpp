/*
 * Checks how access-log entries are written. accessLogStatement quotes the columns as each server
 * type needs and binds the date as dd/MM/yyyy and the time as HH:mm, both taken from a fixed
 * Clock. The database tests write through WriteAccessLog to each server and read the row back.
 * Each database test empties tbllogging before and after it runs, and TearDown resets the clock.
 */
#include "shared/AccessLog.h"

#include "platform/Clock.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

const QDateTime LoginMoment(QDate(2024, 12, 31), QTime(9, 7, 45));

TEST(AccessLog, StatementPerServer)
{
    Clock::setFixed(LoginMoment);
    const struct {
        const char* dbType;
        const char* sql;
    } cases[] = {
        {"2", "INSERT INTO tbllogging([Date], [Time], [User], [Data]) VALUES(?, ?, ?, ?)"},
        {"3", "INSERT INTO tbllogging(Date, Time, \"User\", Data) VALUES(?, ?, ?, ?)"},
        {"1", "INSERT INTO tbllogging(`Date`, `Time`, `User`, `Data`) VALUES(?, ?, ?, ?)"},
    };
    for (const auto& c : cases) {
        // From 09:07:45 the bound time is "09:07"; the seconds are dropped.
        const AccessLogStatement s = accessLogStatement(c.dbType, "Administrator", AccessLogEvent::LoggedIn);
        EXPECT_EQ(s.sql, c.sql);
        EXPECT_EQ(s.binds, (QVariantList{"31/12/2024", "09:07", "Administrator", "Logged In"}));
    }
    Clock::reset();
}

class AccessLogDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        Recordset(DbConnection).execute("DELETE FROM tbllogging");
    }

    void TearDown() override
    {
        Recordset(DbConnection).execute("DELETE FROM tbllogging");
        CloseDatabase();
        Clock::reset();
    }

    TempRegistry m_reg;
};

TEST_P(AccessLogDb, StoresQuotesAndBackslashesVerbatim)
{
    Clock::setFixed(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 30)));
    // Quotes and backslashes in both the user and the event are bound as values, so they are
    // stored exactly as given.
    const QString user = "O'Brien \"Bob\" \\x";
    const QString event = AccessLogEvent::BackupCreated + "C:\\Backups\\it's \"q\".ovb";
    QString error;
    ASSERT_TRUE(WriteAccessLog(user, event, &error)) << error.toStdString();

    Recordset rs(DbConnection);
    ASSERT_TRUE(rs.open("SELECT * FROM tbllogging"));
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.field("Date"), "31/12/2024");
    EXPECT_EQ(rs.field("Time"), "23:59");
    EXPECT_EQ(rs.field("User"), user);
    EXPECT_EQ(rs.field("Data"), event);
    // CHAR_LENGTH shows that nothing was escaped into extra characters and that Time holds exactly
    // five characters.
    ASSERT_TRUE(rs.open("SELECT CHAR_LENGTH(Data) AS n, CHAR_LENGTH(Time) AS t FROM tbllogging"));
    EXPECT_EQ(rs.field("n"), QString::number(event.size()));
    EXPECT_EQ(rs.field("t"), "5");
}

TEST_P(AccessLogDb, FailureIsReturnedToTheCaller)
{
    // Closing the shared connection first makes the write fail.
    CloseDatabase();
    QString error;
    EXPECT_FALSE(WriteAccessLog("Administrator", AccessLogEvent::LoggedOut, &error));
    EXPECT_FALSE(error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Servers, AccessLogDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
