#pragma once

#include "shared/Database.h"
#include "shared/DatabaseSettings.h"
#include "shared/Recordset.h"
#include "support/TestDatabase.h"

#include <QString>
#include <QUuid>
#include <gtest/gtest.h>

// A login on the test server that may hold one connection at a time, with
// the right to read, add and delete the product's rows: a server that
// refuses a program a second connection. Created by the server's
// administrator for the life of the object and dropped again at its end.
//
//   OneConnectionLogin login("3");
//   ASSERT_TRUE(login.open("Limited"));
class OneConnectionLogin {
public:
    explicit OneConnectionLogin(const QString& dbType)
        : m_dbType(dbType), m_password(QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        drop();
        const QStringList create =
            onPostgreSql()
            ? QStringList{QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' CONNECTION LIMIT 1").arg(User, m_password),
                          QStringLiteral("GRANT SELECT, INSERT, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(User),
                          QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(User)}
            : QStringList{QStringLiteral("CREATE USER %1 WITH MAX_USER_CONNECTIONS 1")
                              .arg(mySqlAccounts(QStringLiteral(" IDENTIFIED BY '%1'").arg(m_password))),
                          QStringLiteral("GRANT SELECT, INSERT, DELETE ON ORVANE.* TO %1").arg(mySqlAccounts())};
        m_created = adminExecute(create);
    }
    ~OneConnectionLogin()
    {
        if (!m_name.isEmpty())
            Database::closeConnection(m_name);
        drop();
    }
    OneConnectionLogin(const OneConnectionLogin&) = delete;
    OneConnectionLogin& operator=(const OneConnectionLogin&) = delete;

    // Opens the login's one connection under that name.
    ::testing::AssertionResult open(const QString& name)
    {
        if (!m_created)
            return ::testing::AssertionFailure() << "the login was not created";
        DatabaseSettings settings = programDatabaseSettings();
        settings.setType(m_dbType);
        settings.user = User;
        settings.password = m_password;
        QString error;
        if (!Database::openConnection(settings, name, &error))
            return ::testing::AssertionFailure() << error.toStdString();
        m_name = name;
        return ::testing::AssertionSuccess();
    }

private:
    static inline const QString User = QStringLiteral("orv_one_connection");

    bool onPostgreSql() const { return m_dbType == QStringLiteral("3"); }
    // MariaDB's accounts for the login, from this host and from any other,
    // each followed by that text.
    static QString mySqlAccounts(const QString& each = {})
    {
        return QStringLiteral("'%1'@'localhost'%2, '%1'@'%'%2").arg(User, each);
    }

    void drop() const
    {
        adminExecute(onPostgreSql() ? QStringList{QStringLiteral("DROP OWNED BY %1").arg(User),
                                                  QStringLiteral("DROP ROLE %1").arg(User)}
                                    : QStringList{QStringLiteral("DROP USER IF EXISTS %1").arg(mySqlAccounts())},
                     false);
    }

    bool adminExecute(const QStringList& statements, bool expected = true) const
    {
        QString error;
        const bool done = TestDatabase::adminExecute(m_dbType, statements, &error);
        if (expected)
            EXPECT_TRUE(done) << error.toStdString();
        return done;
    }

    QString m_dbType;
    QString m_password;
    QString m_name;
    bool m_created = false;
};
