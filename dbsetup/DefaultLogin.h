#pragma once

#include "dbsetup/SetupChoices.h"
#include "shared/DatabaseSettings.h"
#include "shared/SqlDialect.h"

#include <QString>
#include <QStringList>

namespace DbSetup {

// The default daily login "ORVUSER". It gets only what the suite's programs do
// with the product database (read, add, change and delete rows, and on
// PostgreSQL analyse the tables through the creation script's function),
// never rights on other databases or on the server.

inline const QString DefaultLoginName = DatabaseSettings::DefaultUser;

// True when the installation chose the default account: SQLUser exactly
// "ORVUSER" and SQLPass exactly the configured default password (which must
// be set). A custom account is never created.
bool wantsDefaultLogin(const SetupChoices& choices, const QString& defaultPassword);

// The statements that create the login (or, when it exists, give it the
// password again) and grant its rights, for a connection whose current
// database is the product database. loginExists matters on PostgreSQL only,
// where a role cannot be created twice. The password goes in as a literal.
QStringList defaultLoginStatements(SqlDialect::Server server, const QString& password,
                                   bool loginExists);

// Runs the statements on an open connection (PostgreSQL: connected to the
// product database). Stops at the first rejected statement with *error set;
// the password never appears in the error.
bool CreateDefaultLogin(const QString& connection, SqlDialect::Server server,
                        const QString& password, QString* error);

} // namespace DbSetup
