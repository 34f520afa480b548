/*
 * Checks, once for each test server type, that RawLineFeed returns each new row of tblrawdata
 * once, in id order and with its trailing CR LF removed. It also checks that Form1's realtime list
 * gains the new lines on each refresh. The fixture empties tblrawdata before and after every test,
 * so rows written on one server run never reach the next. Each read must report ok.
 */
#include "monitor/RawLineFeed.h"

#include "monitor/Form1.h"
#include "platform/gui/Forms.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/Settle.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QLabel>
#include <QListWidget>
#include <gtest/gtest.h>

using namespace Monitor;

namespace {

class RawLineFeedDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        Recordset(DbConnection).execute("DELETE FROM tblrawdata");
    }

    void TearDown() override
    {
        // Forms opened by a test, such as Form1, are unloaded and settle() lets pending events run
        // before the table is emptied and the connection closed.
        for (const QString& name : Forms::loaded())
            Forms::Unload(name);
        settle();
        Recordset(DbConnection).execute("DELETE FROM tblrawdata");
        CloseDatabase();
    }

    static void insert(const QStringList& lines)
    {
        Recordset rs(DbConnection);
        for (const QString& line : lines)
            ASSERT_TRUE(rs.execute("INSERT INTO tblrawdata (Data) VALUES (?)", {line})) << rs.lastError().toStdString();
    }

    static QStringList read(RawLineFeed& feed)
    {
        // EXPECT rather than ASSERT, so the lines are still returned and compared after a failed
        // read.
        const RawLineFeed::Read r = feed.readNew();
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return r.lines;
    }

    TempRegistry m_reg;
};

TEST_P(RawLineFeedDb, ListsEveryRowOnceInIdOrder)
{
    insert({"first\r\n", "second\r\n", "third"});
    // The feed gets its own connection name, which the last step closes to force a reconnect.
    RawLineFeed feed(programDatabaseSettings(), "RawLineFeedTest");
    EXPECT_EQ(read(feed), (QStringList{"first", "second", "third"}));
    // A read with no new rows gives an empty list, not the earlier rows again.
    EXPECT_EQ(read(feed), QStringList());

    insert({"4\r\n", "5\r\n", "6\r\n"});
    EXPECT_EQ(read(feed), (QStringList{"4", "5", "6"}));

    // The processor deletes the handled rows: rows that arrive afterwards are
    // listed at once, though the table holds fewer rows than were listed.
    Recordset(DbConnection).execute("DELETE FROM tblrawdata");
    // The table now holds one row although six were read, so the feed cannot go by the row count
    // to find what is new.
    insert({"after delete\r\n"});
    EXPECT_EQ(read(feed), QStringList{"after delete"});

    // A lost connection is opened again at the next read.
    Database::closeConnection("RawLineFeedTest");
    insert({"after reconnect"});
    EXPECT_EQ(read(feed), QStringList{"after reconnect"});
}

TEST_P(RawLineFeedDb, RealtimeViewAddsTheNewLines)
{
    insert({"0001 12:00 201 T01\r\n", "0002 12:01 202 T01\r\n"});
    Form1* view = Forms::Show<Form1>();
    auto* list = view->findChild<QListWidget*>("ListView1");
    view->refresh();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "0002 12:01 202 T01");
    insert({"0003 12:02 203 T02\r\n"});
    view->refresh();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), "0003 12:02 203 T02");
    // An empty status line means neither refresh reported an error.
    EXPECT_EQ(view->findChild<QLabel*>("StatusLine")->text(), "");
}

INSTANTIATE_TEST_SUITE_P(Servers, RawLineFeedDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
