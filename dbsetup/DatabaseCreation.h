#pragma once

#include "dbsetup/DatabaseScript.h"
#include "dbsetup/SetupChoices.h"
#include "shared/DatabaseSettings.h"
#include "shared/SqlDialect.h"

#include <QString>

namespace DbSetup {

// Creation of the product database at installation: the server's creation
// script, the first account of the reports tool, the first site and, for
// the default account, the daily login.

struct CreationOptions {
    QString dataFile;             // Data.dat, the archive that holds the three scripts
    bool replaceExisting = false; // drop an existing product database first, without asking
    ScriptProgress progress;      // told of each line of the creation script run
};

enum class CreationOutcome {
    Created,      // the database, its first account and site (and login) are in place
    KeptExisting, // the user chose to keep the existing database: nothing was done
    Failed,       // error says what failed; what ran before it stays
};

struct CreationResult {
    CreationOutcome outcome = CreationOutcome::Failed;
    QString error;
};

// The "Database Detected" prompt, shown for an existing database on a local
// MySQL server.
inline const QString DatabaseDetectedTitle = QStringLiteral("Database Detected");
extern const QString DatabaseDetectedText;

// The administrator's settings: the chosen server, DBIP, AdminUser and AdminPass.
DatabaseSettings adminSettings(const SetupChoices& choices);

// The administrator connection string: the server's administrator database
// ("mysql", "master", "postgres") or the given one, and OPTION "043299".
QString adminConnectionString(const SetupChoices& choices, const QString& database = {});

CreationResult CreateDatabase(const SetupChoices& choices, const CreationOptions& options);

// The first site row (ID 1): added with the installation's link and model
// when missing; when present only its SwitchIP and SwitchPort change.
bool WriteFirstSite(const QString& connection, const SetupChoices& choices, QString* error);

// The account "Administrator" with every right, its password from the
// registry value DefaultAdminPass; added only when no account of that name
// exists.
bool WriteFirstAccount(const QString& connection, QString* error);

} // namespace DbSetup
