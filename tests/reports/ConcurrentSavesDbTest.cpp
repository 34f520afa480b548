#include "reports/costing/CallCostingsService.h"
#include "reports/options/OptionsController.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/KeptTables.h"
#include "support/TestDatabase.h"

#include <QSqlDatabase>
#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace Reports;

// Two users saving one whole table at once, on the real servers: each save
// on a connection of its own, in a thread of its own. A third connection
// holds the table's rows until both saves wait at the server, so both are
// under way together when it lets go; the table then holds one user's list
// whole, and both users were told their list was saved.
namespace {

// A save of one user's list (0 or 1) on the open connection.
using Save = std::function<bool(const QString& connection, int user, QString* error)>;

struct Table {
    const char* name;
    const char* columns; // the statement that reads back what a user saved
    Save save;
    std::function<QStringList(int user)> list; // what a user's save leaves, sorted
};

constexpr int ListRows = 300;

QString number(int user, int i)
{
    return QStringLiteral("%1%2").arg(user + 1).arg(100 + i);
}

const Table Tables[] = {
    {"tblcosts", "SELECT Number, Cost, CostID FROM tblcosts",
     [](const QString& connection, int user, QString* error) {
         QList<CostingRow> rows;
         for (int i = 0; i < ListRows; ++i)
             rows.append({"0" + number(user, i), QStringLiteral("%1.00").arg(user + 1)});
         return CallCostingsService::save(connection, rows, QStringLiteral("%1.50").arg(user + 1), error);
     },
     [](int user) {
         QStringList rows;
         for (int i = 0; i < ListRows; ++i)
             rows.append(QStringLiteral("0%1|%2.00|99").arg(number(user, i)).arg(user + 1));
         rows.append(QStringLiteral("Default|%1.50|21").arg(user + 1));
         rows.sort();
         return rows;
     }},
    // The same numbers under each user's names.
    {"tblextensions", "SELECT ExtensionNo, Name FROM tblextensions",
     [](const QString& connection, int user, QString* error) {
         QList<ListRow> rows;
         for (int i = 0; i < ListRows; ++i)
             rows.append({number(0, i), QStringLiteral("User %1 name %2").arg(user + 1).arg(i)});
         return OptionsController::writeExtensions(connection, rows, error);
     },
     [](int user) {
         QStringList rows;
         for (int i = 0; i < ListRows; ++i)
             rows.append(QStringLiteral("%1|User %2 name %3").arg(number(0, i)).arg(user + 1).arg(i));
         rows.sort();
         return rows;
     }},
};

class ConcurrentSavesDb : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        ASSERT_TRUE(m_kept.keep());
        m_opened = true;
    }

    void TearDown() override
    {
        if (m_opened)
            EXPECT_TRUE(m_kept.putBack());
        CloseDatabase();
    }

    // Each row as its columns joined by "|", the rows sorted.
    static QStringList rows(const Table& table)
    {
        QStringList rows;
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open(QString::fromLatin1(table.columns))) << rs.lastError().toStdString();
        for (; !rs.eof(); rs.moveNext()) {
            QStringList cells;
            for (qsizetype i = 0; i < rs.fieldNames().size(); ++i)
                cells.append(rs.field(int(i)).trimmed()); // char(6) numbers come padded on PostgreSQL
            rows.append(cells.join('|'));
        }
        rows.sort();
        return rows;
    }

    // The sessions of the test's user waiting at the server for a lock.
    static int waiting()
    {
        Recordset rs(DbConnection);
        const bool read =
            GetParam() == "3"
            ? rs.open("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                      "AND wait_event_type = 'Lock'")
            : rs.open("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE COMMAND <> 'Sleep' "
                      "AND (INFO LIKE 'DELETE FROM%' OR INFO LIKE 'LOCK %')");
        return read ? rs.field(0).toInt() : -1;
    }

    TempRegistry m_registry;
    KeptTables m_kept{[] {
        QStringList names;
        for (const Table& table : Tables)
            names.append(table.name);
        return names;
    }()};
    bool m_opened = false;
};

TEST_P(ConcurrentSavesDb, TwoSavesAtOnceLeaveOneUsersListWhole)
{
    const DatabaseSettings settings = programDatabaseSettings();
    for (const Table& table : Tables) {
        SCOPED_TRACE(table.name);
        QString error;
        ASSERT_TRUE(table.save(DbConnection, 0, &error)) << error.toStdString();

        // The rows held, as a third user's unfinished change would hold them.
        const QString holder = QStringLiteral("ConcurrentSavesHolder");
        ASSERT_TRUE(Database::cloneConnection(DbConnection, holder, &error)) << error.toStdString();
        ASSERT_TRUE(Database::connection(holder).transaction());
        {
            Recordset hold(holder);
            ASSERT_TRUE(hold.execute(QStringLiteral("DELETE FROM %1").arg(table.name))) << hold.lastError().toStdString();
        }

        bool saved[2] = {false, false};
        QString errors[2];
        std::thread users[2];
        for (int user = 0; user < 2; ++user) {
            users[user] = std::thread([&, user] {
                const QString name = QStringLiteral("ConcurrentSave%1").arg(user);
                if (Database::openConnection(settings, name, &errors[user]))
                    saved[user] = table.save(name, user, &errors[user]);
                Database::closeConnection(name);
            });
        }
        int waiters = 0;
        for (int waited = 0; waiters < 2 && waited < 20000; waited += 20) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            waiters = waiting();
        }
        Database::connection(holder).rollback();
        for (std::thread& user : users)
            user.join();
        Database::closeConnection(holder);
        EXPECT_EQ(waiters, 2);
        EXPECT_TRUE(saved[0]) << errors[0].toStdString();
        EXPECT_TRUE(saved[1]) << errors[1].toStdString();

        const QStringList stored = rows(table);
        EXPECT_TRUE(stored == table.list(0) || stored == table.list(1))
            << stored.size() << " rows, of lists of " << table.list(0).size();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ConcurrentSavesDb, ::testing::ValuesIn(TestDatabase::ServerTypes));

} // namespace
