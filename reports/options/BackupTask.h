#pragma once

#include "platform/Tasks.h"

#include <QString>

namespace Reports {

// The automatic backup: a daily task at 00:04 that starts the reports tool
// with the argument "Backup", as the owner of the installation.
namespace BackupTask {

inline const QString Name = QStringLiteral("Backup ORVANE");

// The task as it should be for this installation: the program in the
// program's folder, the registry folder of this run in its environment.
Tasks::Task wanted();

bool exists();

enum class Action {
    Keep,
    Create,
    Remove
};
// What Save and Exit does: with "Enabled?" ticked, create the task unless
// one exactly as wanted is there (a differing one is replaced); unticked,
// remove one that is there; otherwise leave it.
Action action(bool ticked, bool present, bool asWanted);

// Carries out the action for the tick; false with *error when the task
// could not be created or removed.
bool apply(bool ticked, QString* error);

} // namespace BackupTask

} // namespace Reports
