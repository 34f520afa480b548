#pragma once

#include "shared/Database.h"
#include "shared/DatabaseSettings.h"
#include "shared/Recordset.h"
#include "support/TempRegistry.h"

#include <QString>
#include <gtest/gtest.h>

// The test database servers that scripts/testdb.sh starts: MariaDB ("1") and
// PostgreSQL ("3") on 127.0.0.1, with the ORVANE database created on each.
// The test values (admin passwords, DefaultSQLPass, CipherKey ...) come from
// scripts/testdb.env and tests/fixtures/test-registry.reg, never from code.
namespace TestDatabase {

// The tables the creation scripts make.
inline const QStringList Tables = {
    QStringLiteral("tblphonedata"), QStringLiteral("tblrawdata"), QStringLiteral("tblrawstores"),
    QStringLiteral("tblimportstores"), QStringLiteral("tblbaddata"), QStringLiteral("tblsite"), QStringLiteral("tblphonemapping"),
    QStringLiteral("tblextensions"),
    QStringLiteral("tblgroupnames"), QStringLiteral("tblgroupmap"), QStringLiteral("tbladdressbook"),
    QStringLiteral("tblcosts"), QStringLiteral("tblcostmap"), QStringLiteral("tblcostcount"),
    QStringLiteral("tblareaproviders"), QStringLiteral("tblcommproviders"), QStringLiteral("tblintcodes"),
    QStringLiteral("tblusers"), QStringLiteral("tblusergroups"), QStringLiteral("tbllogging"),
    QStringLiteral("tblarchive"), QStringLiteral("tblphonesystem")};

// The server types that run in tests.
inline const QStringList ServerTypes = {QStringLiteral("1"), QStringLiteral("3")};

// A test-server setting (e.g. "ORVANE_TEST_MARIADB_ROOT_PASS"): the
// environment's value when the variable is set, else scripts/testdb.env's.
QString envValue(const QString& name);

// A product value of the test registry fixture (e.g. "DefaultSQLPass").
QString fixtureValue(const QString& name);

// All product values of the fixture, name and value.
QList<QPair<QString, QString>> fixtureValues();

QString serverName(const QString& dbType); // "MariaDB", "PostgreSQL"
int port(const QString& dbType);
QString adminUser(const QString& dbType); // root, postgres
QString adminPassword(const QString& dbType);

// Fills the temporary registry with the fixture's product values and DBType.
void useFixtureRegistry(TempRegistry& reg, const QString& dbType);

// Fills the registry for dbType, loads the settings as a program does at start
// and opens the shared connection (as ORVUSER on the ORVANE database), with
// a long run's limits: a test's own statements may fill large tables.
// Header-only: only test programs linked with the shared library use it.
inline ::testing::AssertionResult openSharedDatabase(TempRegistry& reg, const QString& dbType)
{
    useFixtureRegistry(reg, dbType);
    loadDatabaseSettings();
    QString error;
    if (OpenDatabase(jobDatabaseSettings(), &error))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error.toStdString();
}

// Opens the named connection as the server's administrator on the ORVANE
// database.
inline bool openAdminConnection(const QString& dbType, const QString& name, QString* error)
{
    DatabaseSettings admin = jobDatabaseSettings();
    admin.setType(dbType);
    admin.user = adminUser(dbType);
    admin.password = adminPassword(dbType);
    return Database::openConnection(admin, name, error);
}

// Runs statements one after another as the server's administrator on the
// ORVANE database, up to the first one refused; false then, with *error.
inline bool adminExecute(const QString& dbType, const QStringList& statements, QString* error)
{
    const QString name = QStringLiteral("TestDatabaseAdmin");
    bool done = openAdminConnection(dbType, name, error);
    for (const QString& sql : statements) {
        if (!done)
            break;
        Recordset statement(name);
        done = statement.execute(sql);
        *error = statement.lastError();
    }
    Database::closeConnection(name);
    return done;
}

// Runs work on the shared connection, opened for it and closed after (the
// windows under test open and close it themselves); returns work's result.
template <class Work>
auto onSharedConnection(Work work)
{
    EXPECT_TRUE(OpenDatabase());
    auto result = work();
    CloseDatabase();
    return result;
}

// True when the server of that type accepts TCP connections on 127.0.0.1;
// otherwise *why says how to start it.
bool serverUp(const QString& dbType, QString* why = nullptr);

// True where a server that is down must fail a test rather than skip it
// (ORVANE_REQUIRE_TEST_SERVERS=1, as in CI).
bool serversRequired();

} // namespace TestDatabase

// Test parameters that are texts print as the text (e.g. "1"), not as bytes.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Ends the current test with a clear message when the server is not up:
// skipped, or failed where the servers are required.
#define ORVANE_REQUIRE_TEST_SERVER(dbType)                \
    do {                                                  \
        QString orvaneWhy;                                \
        if (TestDatabase::serverUp((dbType), &orvaneWhy)) \
            break;                                        \
        if (TestDatabase::serversRequired())              \
            GTEST_FAIL() << orvaneWhy.toStdString();      \
        GTEST_SKIP() << orvaneWhy.toStdString();          \
    } while (false)
