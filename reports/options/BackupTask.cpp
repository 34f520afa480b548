/*
 * Works out the backup task this installation should have and brings the task scheduler in line
 * with it through the platform Tasks layer. apply builds the wanted task, reads the one now
 * scheduled under Name, and passes both to action to choose between keeping, creating or removing.
 */
#include "reports/options/BackupTask.h"

#include "reports/common/ProgramValues.h"

#include <QDir>
#include <QFileInfo>

namespace Reports {

namespace BackupTask {

Tasks::Task wanted()
{
    const QString folder = QDir::cleanPath(QDir(programFolder()).absolutePath());
    Tasks::Task task;
    task.name = Name;
    task.program = QDir(folder).filePath(QStringLiteral("orvane_reports"));
    task.arguments = {QStringLiteral("Backup")};
    task.schedule = Tasks::Schedule::Daily;
    task.time = QTime(0, 4);
    // The task runs as the owner of the folder above the program folder; for a program folder
    // "/opt/orvane/bin" that is the owner of "/opt/orvane".
    task.user = Tasks::ownerOf(QFileInfo(folder).path());
    // The registry variable is copied only when this run has it set, so the scheduled backup uses
    // the same registry as the run that saved the task.
    const QString registry = qEnvironmentVariable("ORVANE_REGISTRY");
    if (!registry.isEmpty())
        task.environment.append({QStringLiteral("ORVANE_REGISTRY"), registry});
    return task;
}

bool exists()
{
    return Tasks::exists(Name);
}

Action action(bool ticked, bool present, bool asWanted)
{
    if (ticked)
        return present && asWanted ? Action::Keep : Action::Create;
    return present ? Action::Remove : Action::Keep;
}

bool apply(bool ticked, QString* error)
{
    const Tasks::Task task = wanted();
    const std::optional<Tasks::Task> current = Tasks::query(Name);
    // asWanted is true only when a task could be read back and equals the wanted one; a present
    // task that differs therefore leads to Create.
    switch (action(ticked, Tasks::exists(Name), current && *current == task)) {
    case Action::Keep:
        return true;
    case Action::Create:
        return Tasks::create(task, error);
    case Action::Remove:
        return Tasks::remove(Name, error);
    }
    // Reached only for a value outside the three Action cases.
    return true;
}

} // namespace BackupTask

} // namespace Reports
