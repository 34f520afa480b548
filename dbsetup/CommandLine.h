#pragma once

#include "dbsetup/DatabaseCreation.h"
#include "dbsetup/SetupChoices.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace DbSetup {

// The setup program's command line. Without arguments the program shows
// the wizard; without windows it knows three modes:
//   orvane_dbsetup --create-database --db-type 1|2|3 --server ADDR
//                  --admin-user USER [--replace-existing] [--data FILE]
//   orvane_dbsetup --install (the options of --create-database)
//                  (--switch-ip ADDR --switch-port PORT | --serial COMM,BAUD,PARITY,BITS,STOP)
//                  --model 1|2|3|4|C [--sql-user NAME]
//   orvane_dbsetup --upgrade-database [--data FILE]
//   orvane_dbsetup --start-collector
// The administrator password comes from ORVANE_ADMIN_PASS and a custom daily
// login's password from ORVANE_SQL_PASS, so they never show in a process list.

extern const QString DbSetupUsage;

enum class SetupMode {
    CreateDatabase,
    Install,
    UpgradeDatabase,
    StartCollector
};

struct SetupCommand {
    SetupMode mode = SetupMode::CreateDatabase;
    SetupChoices choices;
    CreationOptions options;
    // Install: the default daily account is wanted (set once the settings hold its password).
    bool defaultAccount = true;
};

// The request of a command line (arguments without the program name); the
// scripts' archive defaults to Data.dat in programFolder. Nothing, with
// *error set, when no mode is named or a value is missing or wrong.
std::optional<SetupCommand> parseSetupCommand(const QStringList& arguments, const QString& programFolder,
                                              QString* error);

// The installation's choices that the registry holds (written by the
// installation run before the database is created): the first site's link
// and model, and the daily login, SQLUser empty giving "ORVUSER" and SQLPass
// empty the default password, as every program reads them.
void readInstalledChoices(SetupChoices& choices);

} // namespace DbSetup
