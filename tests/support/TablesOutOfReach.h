#pragma once

#include "shared/Database.h"
#include "shared/Recordset.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Makes the product's tables unreachable for one session from a moment on,
// as a server gone away would: its statements on them fail from then on,
// while other sessions go on as before. The session finds them again when
// this goes. MariaDB's session is moved to another database, PostgreSQL's
// search path emptied.
//
//   TablesOutOfReach away(DbConnection);
//   ... away.now(); (a statement on tblcostcount now fails) ...
class TablesOutOfReach {
public:
    explicit TablesOutOfReach(const QString& connection)
        : m_connection(connection)
    {
        const std::optional<SqlDialect> dialect = Database::dialect(connection);
        m_mySql = dialect && dialect->server() == SqlDialect::Server::MySql;
        Recordset current(connection);
        if (m_mySql && current.open(QStringLiteral("SELECT DATABASE() AS name")))
            m_database = current.field(QStringLiteral("name"));
    }
    ~TablesOutOfReach()
    {
        if (m_away && Database::connection(m_connection).isOpen())
            run(m_mySql ? QStringLiteral("USE `%1`").arg(m_database) : QStringLiteral("RESET search_path"));
    }
    TablesOutOfReach(const TablesOutOfReach&) = delete;
    TablesOutOfReach& operator=(const TablesOutOfReach&) = delete;

    // From now on; false when the session could not be moved.
    bool now()
    {
        m_away = run(m_mySql ? QStringLiteral("USE information_schema") : QStringLiteral("SET search_path = ''"));
        return m_away;
    }

private:
    bool run(const QString& sql) const
    {
        Recordset statement(m_connection);
        return statement.execute(sql);
    }

    QString m_connection;
    QString m_database;
    bool m_mySql = false;
    bool m_away = false;
};

// The tables out of reach for every connection the process has open when
// now() is called: a run's own, and one it reads beside it.
class AllTablesOutOfReach {
public:
    bool now()
    {
        bool all = true;
        for (const QString& name : QSqlDatabase::connectionNames()) {
            if (m_names.contains(name) || !Database::connection(name).isOpen())
                continue;
            m_names.append(name);
            m_away.push_back(std::make_unique<TablesOutOfReach>(name));
            all = m_away.back()->now() && all;
        }
        return all;
    }

private:
    QStringList m_names;
    std::vector<std::unique_ptr<TablesOutOfReach>> m_away;
};
