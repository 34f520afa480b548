#pragma once

#include "reports/common/Session.h"
#include "reports/shell/LoginService.h"
#include "reports/users/RightsList.h"
#include "shared/CipherKey.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "support/AccessLogRows.h"
#include "support/TestDatabase.h"

#include <QSqlDatabase>
#include <QStringList>
#include <gtest/gtest.h>

#include <optional>

namespace Reports {

// Database tests of the user administration: a session of a tester holding
// every right, and clean tables before and after. The accounts and groups a
// test makes are named "H16 ..." (or "Ann" and "Q"), its audit rows carry
// the tester's name, and the Administrator's row is put back as it was.
class UserAdministrationDb : public ::testing::TestWithParam<QString> {
protected:
    static inline const QString Tester = QStringLiteral("H16 tester");
    static inline const QString AllRights = QString(RightsList::Count, QLatin1Char('1'));

    // An account row as stored, deciphered where it is enciphered.
    struct StoredAccount {
        QString password; // as stored
        QString email;
        QString rights;
        int groupId = 0;
        int rows = 0; // rows stored under the name
    };

    void SetUp() override
    {
        ORVANE_REQUIRE_TEST_SERVER(GetParam());
        ASSERT_TRUE(TestDatabase::openSharedDatabase(m_registry, GetParam()));
        m_session.LoggedInUser = Tester;
        m_session.AccessRights = Rights(AllRights);
        removeOwnRows();
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.open("SELECT Password, Email, AccessType, GroupID FROM tblusers WHERE Username = ?",
                            {*encipherForStorage("Administrator")}));
        ASSERT_FALSE(rs.eof());
        m_administrator = {rs.value("Password"), rs.value("Email"), rs.value("AccessType"), rs.value("GroupID")};
    }

    void TearDown() override
    {
        if (m_administrator.isEmpty())
            return;
        if (!Database::connection(DbConnection).isOpen())
            OpenDatabase();
        removeOwnRows();
        QVariantList values = m_administrator;
        values << *encipherForStorage("Administrator");
        EXPECT_TRUE(Recordset(DbConnection)
                        .execute("UPDATE tblusers SET Password = ?, Email = ?, AccessType = ?, GroupID = ? "
                                 "WHERE Username = ?",
                                 values));
        CloseDatabase();
    }

    static bool ownName(const QString& name)
    {
        return name.trimmed().startsWith("H16", Qt::CaseInsensitive) || name == "Ann" || name == "Q";
    }

    void removeOwnRows()
    {
        Recordset rs(DbConnection);
        ASSERT_TRUE(rs.open("SELECT UserID, Username FROM tblusers"));
        QVariantList ids;
        for (; !rs.eof(); rs.moveNext()) {
            if (ownName(decipherFromStorage(rs.field("Username")).value_or(QString())))
                ids << rs.value("UserID");
        }
        for (const QVariant& id : ids)
            EXPECT_TRUE(rs.execute("DELETE FROM tblusers WHERE UserID = ?", {id}));
        ASSERT_TRUE(rs.open("SELECT GroupID, Group_Name FROM tblusergroups"));
        ids.clear();
        for (; !rs.eof(); rs.moveNext()) {
            if (ownName(rs.field("Group_Name")) || rs.field("Group_Name").isEmpty())
                ids << rs.value("GroupID");
        }
        for (const QVariant& id : ids)
            EXPECT_TRUE(rs.execute("DELETE FROM tblusergroups WHERE GroupID = ?", {id}));
        clearAudit();
    }

    static void clearAudit() { AccessLogRows::remove(Tester); }

    // The audit rows the tester wrote, in order.
    static QStringList auditRows() { return AccessLogRows::of(Tester); }

    static StoredAccount stored(const QString& name)
    {
        StoredAccount account;
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT Password, Email, AccessType, GroupID FROM tblusers WHERE Username = ?",
                            {*encipherForStorage(name)}))
            << rs.lastError().toStdString();
        account.rows = rs.recordCount();
        if (!rs.eof()) {
            account.password = rs.field("Password");
            account.email = decipherFromStorage(rs.field("Email")).value_or("?");
            account.rights = decipherFromStorage(rs.field("AccessType")).value_or("?");
            account.groupId = rs.field("GroupID").toInt();
        }
        return account;
    }

    static int groupId(const QString& name)
    {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT GroupID FROM tblusergroups WHERE Group_Name = ?", {name}));
        return rs.eof() ? 0 : rs.field("GroupID").toInt();
    }

    static std::optional<QString> groupRights(const QString& name)
    {
        Recordset rs(DbConnection);
        EXPECT_TRUE(rs.open("SELECT Group_Access FROM tblusergroups WHERE Group_Name = ?", {name}));
        if (rs.eof())
            return std::nullopt;
        return decipherFromStorage(rs.field("Group_Access"));
    }

    // Logs in through the real login on the open shared connection and gives
    // the rights the session then holds; nothing when the login fails. The
    // shared connection is open again afterwards.
    static std::optional<QString> logIn(const QString& name, const QString& password)
    {
        Session session;
        LoginService login(session);
        const LoginService::Outcome outcome = login.accept(LoginService::check(DbConnection, name, password));
        EXPECT_TRUE(OpenDatabase());
        if (outcome != LoginService::Outcome::LoggedIn)
            return std::nullopt;
        return session.AccessRights.text();
    }

    TempRegistry m_registry;
    Session m_session;
    QVariantList m_administrator;
};

} // namespace Reports
