/*
 * Runs the call statistics against each test database server: each case seeds tblphonedata and
 * tblrawdata, then checks the figures from refreshCallStatistics directly and as the Form2 sidebar
 * labels show them. The fixture opens the shared database with a temporary registry and empties
 * both tables before and after each test. TearDown unloads every form and lets that settle before
 * emptying the tables and closing the connection. TableHold locks tblphonedata from a second,
 * administrator session on its own thread, so that a refresh waits on the server and the last test
 * can check the sidebar keeps answering meanwhile.
 */
#include "monitor/CallStatistics.h"

#include "monitor/Form2.h"
#include "platform/gui/Forms.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/EventWait.h"
#include "support/Settle.h"
#include "support/TempRegistry.h"
#include "support/TestDatabase.h"

#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Monitor;

namespace {

// A call as the figures see it: duration, extension, rings.
struct Call {
    // A QVariant, so a case can store a database null as well as an empty string.
    QVariant duration;
    QString extension;
    QString rings;
};

// rawRows rows in tblrawdata give notYetProcessed; the longest values are nullopt where no row
// yields one, and mostActive is compared as text.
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

// Tracing the second case: the two "00:00:00" rows are unanswered, the three later durations are
// answered, and the empty and null durations count as neither. The longest call "10:00:00" and
// ring "012" are the greatest texts. Extensions 201, 202 and 204 tie at two rows each (the empty
// and null rows both belong to 204), and "201" comes first. In the last case T9 leads with three
// but is a trunk, and "B1" beats "a1" because 'B' has the lower character code.
const StatisticsCase Cases[] = {
    {"empty tables", {}, 0, 0, 0, std::nullopt, std::nullopt, ""},
    {"unanswered and answered by the text of the duration",
     {{"00:00:00", "201", "003"}, {"00:00:00", "201", "007"}, {"00:00:01", "202", "012"}, {"09:59:59", "202", "001"}, {"10:00:00", "203", "000"}, {"", "204", "002"}, {QVariant(), "204", "002"}},
     3,
     3,
     2,
     QString("10:00:00"),
     QString("012"),
     "201"},
    {"trunk T01 skipped, t01 is an extension",
     {{"00:01:00", "T01", "001"}, {"00:01:00", "T01", "001"}, {"00:01:00", "T01", "001"}, {"00:02:00", "t01", "001"}, {"00:02:00", "t01", "001"}, {"00:03:00", "201", "001"}},
     1,
     6,
     0,
     QString("00:03:00"),
     QString("001"),
     "t01"},
    {"a tie keeps the first in character-code order",
     {{"00:01:00", "a1", "001"}, {"00:01:00", "a1", "001"}, {"00:01:00", "B1", "001"}, {"00:01:00", "B1", "001"}, {"00:01:00", "T9", "001"}, {"00:01:00", "T9", "001"}, {"00:01:00", "T9", "001"}, {"00:01:00", "c1", "001"}},
     0,
     8,
     0,
     QString("00:01:00"),
     QString("001"),
     "B1"},
};

// The parameter is the server type; ORVANE_REQUIRE_TEST_SERVER gates each test on it before
// anything is opened.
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
        // Forms go first, and settle lets their unloading finish, before the tables are emptied
        // and the connection closed.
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

    // An ASSERT here returns only from seed, but it still marks the test failed, and the failing
    // query's error is printed.
    static void seed(const StatisticsCase& c)
    {
        Recordset rs(DbConnection);
        for (const Call& call : c.calls) {
            ASSERT_TRUE(rs.execute("INSERT INTO tblphonedata (Duration, Extension, NumRings) VALUES (?, ?, ?)",
                                   {call.duration, call.extension, call.rings}))
                << rs.lastError().toStdString();
        }
        // Only the number of raw rows matters; they are counted as not yet processed.
        for (int i = 0; i < c.rawRows; ++i)
            ASSERT_TRUE(rs.execute("INSERT INTO tblrawdata (Data) VALUES (?)", {QString("raw %1\r\n").arg(i)}));
    }

    // Shows the sidebar with its own timers stopped, so that only the
    // test's refreshes run.
    static Form2* showSidebar()
    {
        Form2* sidebar = Forms::Show<Form2>();
        for (QTimer* timer : sidebar->findChildren<QTimer*>())
            timer->stop();
        return sidebar;
    }

    static void refresh(Form2* sidebar)
    {
        // The spy is made before RefreshStatistics so that a refreshed signal emitted quickly is
        // not missed; the refresh finishes asynchronously, so the wait allows up to 30 seconds.
        QSignalSpy refreshed(sidebar, &Form2::refreshed);
        sidebar->RefreshStatistics();
        ASSERT_TRUE(waitUntil([&] { return !refreshed.isEmpty(); }, 30000));
    }

    TempRegistry m_reg;
};

TEST_P(CallStatisticsDb, FiguresOfSeededTables)
{
    // The cases share the tables, so each is cleared before it is seeded and sees only its own
    // rows.
    for (const StatisticsCase& c : Cases) {
        SCOPED_TRACE(c.name);
        clear();
        seed(c);
        // The statistics are computed directly with the program's settings, without a window.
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

// The second case gives 3 raw, 3 answered and 2 unanswered, longest call 10:00:00, most active 201
// and longest ring 012, read from the labels that hold those figures.
TEST_P(CallStatisticsDb, SidebarShowsTheFigures)
{
    seed(Cases[1]);
    Form2* sidebar = showSidebar();
    const auto text = [sidebar](const char* name) {
        return sidebar->findChild<QLabel*>(name)->text().toStdString();
    };
    refresh(sidebar);
    EXPECT_EQ(text("Label76"), "3");
    EXPECT_EQ(text("Label77"), "3");
    EXPECT_EQ(text("Label78"), "2");
    EXPECT_EQ(text("Label1"), "10:00:00");
    EXPECT_EQ(text("Label3"), "201");
    EXPECT_EQ(text("Label5"), "012");

    // Emptied tables: counts go to 0, the longest call and ring keep what
    // they show, the most active extension shows nothing.
    clear();
    refresh(sidebar);
    EXPECT_EQ(text("Label76"), "0");
    EXPECT_EQ(text("Label77"), "0");
    EXPECT_EQ(text("Label78"), "0");
    EXPECT_EQ(text("Label1"), "10:00:00");
    EXPECT_EQ(text("Label3"), "");
    EXPECT_EQ(text("Label5"), "012");
}

// Another session (the server's administrator, who may lock tables) holds
// tblphonedata on a thread of its own, so that counts over it wait. It lets
// go when released, or after a few seconds: a window that waited for the
// server on its own thread would otherwise keep the test from releasing it.
class TableHold {
public:
    // The constructor waits until the thread leaves Starting, so held() and error() describe a
    // finished lock attempt.
    explicit TableHold(const QString& dbType)
        : m_thread([this, dbType] { hold(dbType); })
    {
        while (m_state == State::Starting)
            QThread::msleep(5);
    }
    // Releasing before the join ends the hold at once rather than after its four-second cap.
    ~TableHold()
    {
        release();
        m_thread.join();
    }
    bool held() const { return m_state == State::Held; }
    QString error() const { return m_error; }
    void release() { m_release = true; }

private:
    enum class State {
        Starting,
        Held,
        Failed
    };

    // Opens a connection under its own name with the administrator's user and password for the
    // server type. Type "1" takes the MySQL path, where LOCK TABLES holds until UNLOCK TABLES.
    // Other servers lock inside a transaction in access-exclusive mode, which holds until the
    // commit.
    void hold(const QString& dbType)
    {
        const QString name = QStringLiteral("TableHold");
        DatabaseSettings admin = programDatabaseSettings();
        admin.setType(dbType);
        admin.user = TestDatabase::adminUser(dbType);
        admin.password = TestDatabase::adminPassword(dbType);
        const bool mySql = dbType == QLatin1String("1");
        {
            bool ok = Database::openConnection(admin, name, &m_error);
            QSqlDatabase db = QSqlDatabase::database(name, false);
            // Without a transaction, the exclusive table lock would end as soon as its statement
            // did.
            if (ok && !mySql)
                ok = db.transaction();
            Recordset lock(name);
            if (ok) {
                ok = lock.execute(mySql ? QStringLiteral("LOCK TABLES tblphonedata WRITE")
                                        : QStringLiteral("LOCK TABLE tblphonedata IN ACCESS EXCLUSIVE MODE"));
                m_error = lock.lastError();
            }
            // m_error is written before this store, so a reader that sees Held or Failed also
            // reads the finished error text.
            m_state = ok ? State::Held : State::Failed;
            // The cap lets go after 4000 ms even if release() never comes, so a window blocking
            // the test thread cannot keep the lock forever.
            QDeadlineTimer cap(4000);
            while (ok && !m_release && !cap.hasExpired())
                QThread::msleep(10);
            if (ok && mySql)
                lock.execute(QStringLiteral("UNLOCK TABLES"));
            else if (ok)
                db.commit();
        }
        // The inner block ends first, so db and lock are destroyed before the connection is closed
        // by its name.
        Database::closeConnection(name);
    }

    // Atomic because the test thread reads the state while hold() writes it.
    std::atomic<State> m_state{State::Starting};
    std::atomic_bool m_release{false};
    QString m_error;
    // Declared last: members are constructed in declaration order, so the state and flag exist
    // before the thread starts.
    std::thread m_thread;
};

// The figures are counted over whole tables, which on a busy or large
// database takes the server a while: the sidebar keeps answering meanwhile.
TEST_P(CallStatisticsDb, TheSidebarAnswersWhileTheServerCounts)
{
    seed(Cases[1]);
    Form2* sidebar = showSidebar();
    QSignalSpy refreshed(sidebar, &Form2::refreshed);
    {
        // Leaving this block destroys the hold, which releases the lock and joins its thread.
        TableHold hold(GetParam());
        ASSERT_TRUE(hold.held()) << hold.error().toStdString();
        sidebar->RefreshStatistics();
        // Right after the call the refresh is still running, because the count waits on the locked
        // table.
        EXPECT_TRUE(sidebar->isRefreshing());

        // While the server waits, the window's timers fire and its controls answer.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);
        // Ten timeouts of the 20 ms ticker show the event loop keeps running during the query.
        EXPECT_TRUE(waitUntil([&] { return ticks >= 10; }));
        auto* oneMinute = sidebar->findChild<QRadioButton*>(QStringLiteral("Option1"));
        oneMinute->click();
        EXPECT_TRUE(oneMinute->isChecked());
        EXPECT_TRUE(sidebar->isRefreshing());
        // The option click is handled, and still no refresh has finished while the lock holds.
        EXPECT_TRUE(refreshed.isEmpty());
    }
    // Once released, the waiting count completes and the labels take the seeded figures.
    ASSERT_TRUE(waitUntil([&] { return !refreshed.isEmpty(); }, 30000));
    EXPECT_FALSE(sidebar->isRefreshing());
    EXPECT_EQ(sidebar->findChild<QLabel*>(QStringLiteral("Label77"))->text(), "3");
    EXPECT_EQ(sidebar->findChild<QLabel*>(QStringLiteral("Label1"))->text(), "10:00:00");
}

// One instantiation per server type, named by serverName, so failures show which server they came
// from.
INSTANTIATE_TEST_SUITE_P(Servers, CallStatisticsDb, ::testing::ValuesIn(TestDatabase::ServerTypes),
                         [](const auto& info) { return TestDatabase::serverName(info.param).toStdString(); });

} // namespace
