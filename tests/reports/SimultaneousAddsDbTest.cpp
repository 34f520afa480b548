#include "reports/options/AddressBook.h"
#include "reports/options/ExtensionGroups.h"
#include "reports/sites/SiteService.h"
#include "shared/Database.h"
#include "shared/LockedSave.h"
#include "shared/Recordset.h"
#include "support/KeptTables.h"
#include "support/TestDatabase.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace Reports;

// Two users adding the same thing at the same moment, on the real servers:
// each add runs the function its window calls, in a process of its own. A
// third connection holds the table against writers (as a user's unfinished
// change would) until both adds wait at the server, so both are under way
// together when it lets go. The thing is then stored once and the later user
// is told it is there; a second site gets the next number.
namespace {

struct Case {
    const char* what; // the add, as orvane_test_add names it
    const char* table;
    QByteArray file;   // an import's file; the value is then its path
    const char* count; // how many rows the two adds leave
    int rows;
    QStringList told; // what the two users are told, sorted
};

const QString LayoutTaken = QStringLiteral(
    "A layout named \"Sales\" is stored already. Give this layout another name, or select \"Sales\" in the list "
    "to change it. Nothing was saved.");

const Case Cases[] = {
    {"import", "tbladdressbook", "0101,Alpha\n0102,Beta, Sales\n0103,Gamma\n", "SELECT COUNT(*) FROM tbladdressbook", 3, {"added 0, skipped 3", "added 3, skipped 0"}},
    {"number", "tbladdressbook", {}, "SELECT COUNT(*) FROM tbladdressbook", 1, {"Done", AddressBook::InUseMessage}},
    {"group", "tblgroupnames", {}, "SELECT COUNT(*) FROM tblgroupnames", 1, {ExtensionGroups::NameTakenMessage, "Done"}},
    {"usergroup", "tblusergroups", {}, "SELECT COUNT(*) FROM tblusergroups", 1, {"AlreadyExists", "Done"}},
    {"account", "tblusers", {}, "SELECT COUNT(*) FROM tblusers", 1, {"Done", "UsernameTaken"}},
    {"layout", "tblphonemapping", {}, "SELECT COUNT(*) FROM tblphonemapping", 1, {LayoutTaken, "Done"}},
    {"site", "tblsite", {}, "SELECT COUNT(DISTINCT ID) FROM tblsite", 2, {"Saved 1", "Saved 2"}},
};

class SimultaneousAddsDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        ASSERT_TRUE(m_kept.keep());
        m_opened = true;
        ASSERT_TRUE(m_files.isValid());
    }

    void TearDown() override
    {
        Database::closeConnection(Holder);
        if (m_opened) {
            EXPECT_TRUE(m_kept.putBack());
        }
        CloseDatabase();
    }

    static inline const QString Holder = QStringLiteral("SimultaneousAddsHolder");

    // Holds the table on a connection of its own: the adds' reads go
    // through, their writes (and their own locks) wait.
    static ::testing::AssertionResult hold(const QString& table)
    {
        QString error;
        if (!Database::cloneConnection(DbConnection, Holder, &error))
            return ::testing::AssertionFailure() << error.toStdString();
        if (!Database::connection(Holder).transaction())
            return ::testing::AssertionFailure() << "no transaction";
        Recordset rs(Holder);
        const bool held = GetParam() == "3" ? rs.execute(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table))
                                            : rs.open(QStringLiteral("SELECT * FROM %1 FOR UPDATE").arg(table));
        return held ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << rs.lastError().toStdString();
    }

    // Holds the table's save lock on a connection of its own, as another
    // user's unfinished save does: the named lock on MariaDB, the table
    // lock on PostgreSQL.
    static ::testing::AssertionResult holdSaveLock(const QString& table)
    {
        QString error;
        if (!Database::cloneConnection(DbConnection, Holder, &error))
            return ::testing::AssertionFailure() << error.toStdString();
        Recordset rs(Holder);
        if (GetParam() == "3") {
            if (!Database::connection(Holder).transaction())
                return ::testing::AssertionFailure() << "no transaction";
            if (!rs.execute(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table)))
                return ::testing::AssertionFailure() << rs.lastError().toStdString();
            return ::testing::AssertionSuccess();
        }
        if (!rs.open(QStringLiteral("SELECT GET_LOCK('%1', 0)").arg(LockedSave::lockName(table))))
            return ::testing::AssertionFailure() << rs.lastError().toStdString();
        return rs.field(0) == "1" ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "not taken";
    }

    // The sessions waiting at the server for a lock: an insert, or a save's
    // wait for the table.
    static int waiting()
    {
        Recordset rs(DbConnection);
        const bool read =
            GetParam() == "3"
            ? rs.open("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                      "AND wait_event_type = 'Lock'")
            : rs.open("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE COMMAND <> 'Sleep' "
                      "AND ID <> CONNECTION_ID() AND (UPPER(INFO) LIKE 'INSERT%' OR INFO LIKE '%GET_LOCK%')");
        return read ? rs.field(0).toInt() : -1;
    }

    QString valueFor(const Case& c)
    {
        if (c.file.isEmpty())
            return QStringLiteral("Sales");
        const QString path = m_files.filePath(QStringLiteral("book.csv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.file);
        return path;
    }

    TempRegistry m_registry;
    KeptTables m_kept{{"tbladdressbook", "tblgroupnames", "tblgroupmap", "tblusergroups", "tblusers",
                       "tblphonemapping", "tblsite", "tbllogging"}};
    bool m_opened = false;
    QTemporaryDir m_files;
};

TEST_P(SimultaneousAddsDb, TheSecondOfTwoAddsAtOnceFindsTheFirst)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_kept.empty());
        const QString value = valueFor(c);
        ASSERT_TRUE(hold(c.table));

        std::unique_ptr<QProcess> users[2];
        for (auto& user : users) {
            user = std::make_unique<QProcess>();
            user->start(ORVANE_TEST_ADD, {c.what, value});
            ASSERT_TRUE(user->waitForStarted());
        }
        int waiters = 0;
        for (int waited = 0; waiters < 2 && waited < 20000; waited += 20) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            waiters = waiting();
            if (users[0]->state() == QProcess::NotRunning || users[1]->state() == QProcess::NotRunning)
                break;
        }
        Database::connection(Holder).rollback();
        Database::closeConnection(Holder);
        EXPECT_EQ(waiters, 2);

        QStringList told;
        for (auto& user : users) {
            ASSERT_TRUE(user->waitForFinished(90000));
            EXPECT_EQ(user->exitCode(), 0) << user->readAllStandardError().toStdString();
            told.append(QString::fromUtf8(user->readAllStandardOutput()).trimmed());
        }
        told.sort();
        EXPECT_EQ(told, c.told);
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.open(QString::fromLatin1(c.count))) << rs.lastError().toStdString();
        EXPECT_EQ(rs.field(0).toInt(), c.rows);
    }
}

// An add that waits for another user's save gives up at the limit on every
// server, says so and saves nothing.
TEST_P(SimultaneousAddsDb, AnAddWaitingForAnotherUsersSaveGivesUpAtTheLimit)
{
    const int limit = 1;
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_kept.empty());
        const QString value = valueFor(c);
        ASSERT_TRUE(holdSaveLock(c.table));
        QProcess user;
        user.start(ORVANE_TEST_ADD, {c.what, value, QString::number(limit)});
        ASSERT_TRUE(user.waitForStarted());
        const bool ended = user.waitForFinished((limit + 15) * 1000);
        Database::connection(Holder).rollback();
        Database::closeConnection(Holder);
        if (!ended) {
            ADD_FAILURE() << "the add still waits past its limit of " << limit << " s";
            user.waitForFinished(90000);
        }
        EXPECT_EQ(user.exitCode(), 1);
        const QString told = QString::fromUtf8(user.readAllStandardError());
        EXPECT_TRUE(told.contains(QStringLiteral("Another user's change to %1 is still being saved. Nothing was "
                                                 "saved; please try again.")
                                      .arg(c.table)))
            << told.toStdString();
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.open(QString::fromLatin1(c.count))) << rs.lastError().toStdString();
        EXPECT_EQ(rs.field(0).toInt(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, SimultaneousAddsDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
