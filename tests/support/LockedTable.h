#pragma once

#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SqlDialect.h"
#include "support/TestDatabase.h"

#include <QSqlDatabase>
#include <QString>
#include <gtest/gtest.h>

#include <utility>

// A table locked by a session of the server's administrator for the life
// of the object (or until release()), so that a statement of another
// session on it waits for the lock and gets no answer, as from a server that
// does not answer: MariaDB's LOCK TABLES ... WRITE, PostgreSQL's ACCESS
// EXCLUSIVE lock in a transaction. waiting() finds the sessions held so.
//
//   LockedTable locked("3", "tblsite");
//   ASSERT_TRUE(locked.held());
//   waitUntil([&] { return locked.waiting() == 1; }, 60000);
class LockedTable {
public:
    LockedTable(const QString& dbType, const QString& table)
        : m_table(table), m_mySql(SqlDialect::forType(dbType)->server() == SqlDialect::Server::MySql)
    {
        QString error;
        if (!TestDatabase::openAdminConnection(dbType, Locker, &error)
            || !TestDatabase::openAdminConnection(dbType, Watcher, &error)) {
            ADD_FAILURE() << error.toStdString();
            return;
        }
        Recordset lock(Locker);
        m_held = m_mySql ? lock.execute(QStringLiteral("LOCK TABLES %1 WRITE").arg(table))
                         : Database::connection(Locker).transaction()
                && lock.execute(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table));
        EXPECT_TRUE(m_held) << lock.lastError().toStdString();
    }
    ~LockedTable()
    {
        release();
        Database::closeConnection(Locker);
        Database::closeConnection(Watcher);
    }
    LockedTable(const LockedTable&) = delete;
    LockedTable& operator=(const LockedTable&) = delete;

    bool held() const { return m_held; }

    // Lets the sessions waiting for the table go on.
    void release()
    {
        if (!std::exchange(m_held, false))
            return;
        if (m_mySql)
            Recordset(Locker).execute(QStringLiteral("UNLOCK TABLES"));
        else
            Database::connection(Locker).rollback();
    }

    // Other sessions whose statement on the table waits for the lock, seen
    // outside the lock's transaction (which would see the server's list as
    // it was when it began).
    int waiting() const
    {
        Recordset rs(Watcher);
        const QString sql = m_mySql
            ? QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE STATE LIKE 'Waiting for "
                             "table%' AND INFO LIKE ? AND ID <> CONNECTION_ID()")
            : QStringLiteral("SELECT COUNT(*) AS n FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND query "
                             "LIKE ? AND pid <> pg_backend_pid()");
        if (!rs.open(sql, {QStringLiteral("%") + m_table + QStringLiteral("%")}))
            return -1;
        return rs.field(QStringLiteral("n")).toInt();
    }

private:
    static inline const QString Locker = QStringLiteral("LockedTable");
    static inline const QString Watcher = QStringLiteral("LockedTableWatcher");

    QString m_table;
    bool m_mySql = false;
    bool m_held = false;
};
