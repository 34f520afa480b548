/*
 * Turns a daily task's description into a scheduled task that runs its program from the cleaned
 * absolute folder, as the owner of that folder's parent, with the registry environment.
 */
#include "shared/DailyTasks.h"

#include "platform/Registry.h"

#include <QDir>
#include <QFileInfo>

Tasks::Task dailyTask(const DailyTask& daily, const QString& programFolder)
{
    const QString folder = QDir::cleanPath(QDir(programFolder).absolutePath());
    Tasks::Task task;
    task.name = daily.name;
    task.program = QDir(folder).filePath(daily.executableName);
    task.time = daily.time;
    task.user = Tasks::ownerOf(QFileInfo(folder).path());
    task.environment = Registry::childEnvironment();
    return task;
}
