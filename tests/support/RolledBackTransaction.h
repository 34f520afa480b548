#pragma once

#include "shared/Database.h"
#include "shared/Recordset.h"

#include <QSqlDatabase>
#include <QStringList>
#include <gtest/gtest.h>

// Work on a shared test table that no other test may see: a transaction on
// the open connection that is rolled back at the end of the scope, with the
// named tables locked against other writers until then, so counts and whole-
// table deletes inside it are exact and leave the table as it was. Other
// writers wait for the rollback; readers see the committed rows meanwhile.
//
//   RolledBackTransaction scope(DbConnection, {"tbllogging"});
//   ASSERT_TRUE(scope.started()) << scope.error();
class RolledBackTransaction {
public:
    RolledBackTransaction(const QString& connection, const QStringList& tables)
        : m_connection(connection)
    {
        QSqlDatabase db = Database::connection(connection);
        if (!db.transaction()) {
            m_error = Database::errorText(db);
            return;
        }
        m_started = true;
        Recordset sql(connection);
        for (const QString& table : tables) {
            // PostgreSQL locks the table; InnoDB locks every row and gap the
            // unconditional DELETE or FOR UPDATE read touches.
            const std::optional<SqlDialect> dialect = Database::dialect(connection);
            const QString lock = dialect && dialect->server() == SqlDialect::Server::PostgreSql
                ? QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table)
                : QStringLiteral("SELECT COUNT(*) FROM %1 FOR UPDATE").arg(table);
            if (!(lock.startsWith(QLatin1String("LOCK")) ? sql.execute(lock) : sql.open(lock)))
                m_error = sql.lastError();
        }
    }

    ~RolledBackTransaction()
    {
        if (m_started)
            Database::connection(m_connection).rollback();
    }

    RolledBackTransaction(const RolledBackTransaction&) = delete;
    RolledBackTransaction& operator=(const RolledBackTransaction&) = delete;

    bool started() const { return m_started && m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    QString m_connection;
    bool m_started = false;
    QString m_error;
};
