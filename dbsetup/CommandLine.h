#pragma once

#include "dbsetup/DatabaseCreation.h"
#include "dbsetup/SetupChoices.h"

#include <QString>
#include <QStringList>

#include <optional>

// The setup program's command line. Without windows it knows one mode:
//   orvane_dbsetup --create-database --db-type 1|2|3 --server ADDR
//                  --admin-user USER [--replace-existing] [--data FILE]
// The administrator password comes from the environment variable
// ORVANE_ADMIN_PASS, so it never shows in a process list.

extern const QString DbSetupUsage;

struct CreateCommand {
    SetupChoices choices;
    CreationOptions options;
};

// The creation request of a command line (arguments without the program
// name); the scripts' archive defaults to Data.dat in programFolder.
// Nothing, with *error set, when the line is not that mode or a value is
// missing or wrong.
std::optional<CreateCommand> parseCreateCommand(const QStringList& arguments,
                                                const QString& programFolder, QString* error);

// The installation's choices that the registry holds (written by the
// installation run before the database is created): the first site's link
// and model, and the daily login, SQLUser empty giving "ORVUSER" and SQLPass
// empty the default password, as every program reads them.
void readInstalledChoices(SetupChoices& choices);
