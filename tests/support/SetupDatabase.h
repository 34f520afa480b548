#pragma once

#include "dbsetup/CommandLine.h"
#include "dbsetup/DatabaseCreation.h"
#include "dbsetup/SetupChoices.h"
#include "support/TestDatabase.h"

#include <QList>
#include <QPair>
#include <gtest/gtest.h>

namespace DbSetup {

// For the setup program's tests on the shared test servers. Header-only:
// only test programs linked with the dbsetup library use it.
namespace SetupDatabase {

// The fixture's secrets, name and value, as an installation stores them.
inline QList<QPair<QString, QString>> fixtureSecrets()
{
    QList<QPair<QString, QString>> secrets;
    for (const char* name : {"DefaultSQLPass", "Default3PTPass", "DefaultAdminPass", "CipherKey"})
        secrets.append({name, TestDatabase::fixtureValue(name)});
    return secrets;
}

// The choices that reach the dbType server as its administrator on 127.0.0.1.
inline SetupChoices adminChoices(const QString& dbType)
{
    SetupChoices choices;
    choices.DBType = SqlDialect::forType(dbType)->server();
    choices.DBIP = QStringLiteral("127.0.0.1");
    choices.AdminUser = TestDatabase::adminUser(dbType);
    choices.AdminPass = TestDatabase::adminPassword(dbType);
    return choices;
}

// Creates the ORVANE database again as the test servers' start makes it, for
// the database tests that come after a case that installed or changed it.
inline void recreate(const QString& dbType)
{
    if (!TestDatabase::serverUp(dbType))
        return;
    TempRegistry fixture;
    TestDatabase::useFixtureRegistry(fixture, dbType);
    SetupChoices fresh = adminChoices(dbType);
    readInstalledChoices(fresh);
    CreationOptions options;
    options.dataFile = QStringLiteral(ORVANE_BINARY_DIR "/dbsetup/Data.dat");
    options.replaceExisting = true;
    const CreationResult result = CreateDatabase(fresh, options);
    EXPECT_EQ(result.outcome, CreationOutcome::Created) << result.error.toStdString();
}

} // namespace SetupDatabase

} // namespace DbSetup
