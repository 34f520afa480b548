#include "monitor/CallStatistics.h"

#include "monitor/Form2.h"
#include "platform/gui/Forms.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/Settle.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace Monitor;

namespace {

// A call as the figures see it: duration, extension, rings.
struct Call {
    QVariant duration;
    QString extension;
    QString rings;
};

struct StatisticsCase {
    const char* name;
    QList<Call> calls;
    int rawRows;
    qint64 answered;
    qint64 unanswered;
    std::optional<QString> longestCall;
    std::optional<QString> longestRings;
    const char* mostActive;
};

const StatisticsCase Cases[] = {
    {"empty tables", {}, 0, 0, 0, std::nullopt, std::nullopt, ""},
    {"unanswered and answered by the text of the duration",
     {{"00:00:00", "201", "003"}, {"00:00:00", "201", "007"}, {"00:00:01", "202", "012"},
      {"09:59:59", "202", "001"}, {"10:00:00", "203", "000"}, {"", "204", "002"}, {QVariant(), "204", "002"}},
     3, 3, 2, QString("10:00:00"), QString("012"), "201"},
    {"trunk T01 skipped, t01 is an extension",
     {{"00:01:00", "T01", "001"}, {"00:01:00", "T01", "001"}, {"00:01:00", "T01", "001"},
      {"00:02:00", "t01", "001"}, {"00:02:00", "t01", "001"}, {"00:03:00", "201", "001"}},
     1, 6, 0, QString("00:03:00"), QString("001"), "t01"},
    {"a tie keeps the first in character-code order",
     {{"00:01:00", "a1", "001"}, {"00:01:00", "a1", "001"}, {"00:01:00", "B1", "001"}, {"00:01:00", "B1", "001"},
      {"00:01:00", "T9", "001"}, {"00:01:00", "T9", "001"}, {"00:01:00", "T9", "001"}, {"00:01:00", "c1", "001"}},
     0, 8, 0, QString("00:01:00"), QString("001"), "B1"},
};

class CallStatisticsDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_reg, GetParam()));
        clear();
    }

    void TearDown() override
    {
        for (const QString& name : Forms::loaded())
            Forms::Unload(name);
        settle();
        clear();
        CloseDatabase();
    }

    static void clear()
    {
        Recordset(DbConnection).execute("DELETE FROM tblphonedata");
        Recordset(DbConnection).execute("DELETE FROM tblrawdata");
    }

    static void seed(const StatisticsCase& c)
    {
        Recordset rs(DbConnection);
        for (const Call& call : c.calls) {
            ASSERT_TRUE(rs.execute("INSERT INTO tblphonedata (Duration, Extension, NumRings) VALUES (?, ?, ?)",
                                   {call.duration, call.extension, call.rings}))
                << rs.lastError().toStdString();
        }
        for (int i = 0; i < c.rawRows; ++i)
            ASSERT_TRUE(rs.execute("INSERT INTO tblrawdata (Data) VALUES (?)", {QString("raw %1\r\n").arg(i)}));
    }

    TempRegistry m_reg;
};

TEST_P(CallStatisticsDb, FiguresOfSeededTables)
{
    for (const StatisticsCase& c : Cases) {
        SCOPED_TRACE(c.name);
        clear();
        seed(c);
        const CallStatistics stats = refreshCallStatistics(programDatabaseSettings());
        EXPECT_TRUE(stats.errors.isEmpty()) << stats.errors.join('\n').toStdString();
        EXPECT_EQ(stats.notYetProcessed, c.rawRows);
        EXPECT_EQ(stats.answered, c.answered);
        EXPECT_EQ(stats.unanswered, c.unanswered);
        EXPECT_EQ(stats.longestCall, c.longestCall);
        EXPECT_EQ(stats.longestRings, c.longestRings);
        EXPECT_EQ(stats.mostActiveExtension.toStdString(), c.mostActive);
    }
}

TEST_P(CallStatisticsDb, SidebarShowsTheFigures)
{
    seed(Cases[1]);
    Form2* sidebar = Forms::Show<Form2>();
    const auto text = [sidebar](const char* name) {
        return sidebar->findChild<QLabel*>(name)->text().toStdString();
    };
    sidebar->RefreshStatistics();
    EXPECT_EQ(text("Label76"), "3");
    EXPECT_EQ(text("Label77"), "3");
    EXPECT_EQ(text("Label78"), "2");
    EXPECT_EQ(text("Label1"), "10:00:00");
    EXPECT_EQ(text("Label3"), "201");
    EXPECT_EQ(text("Label5"), "012");

    // Emptied tables: counts go to 0, the longest call and ring keep what
    // they show, the most active extension shows nothing.
    clear();
    sidebar->RefreshStatistics();
    EXPECT_EQ(text("Label76"), "0");
    EXPECT_EQ(text("Label77"), "0");
    EXPECT_EQ(text("Label78"), "0");
    EXPECT_EQ(text("Label1"), "10:00:00");
    EXPECT_EQ(text("Label3"), "");
    EXPECT_EQ(text("Label5"), "012");
}

INSTANTIATE_TEST_SUITE_P(Servers, CallStatisticsDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
