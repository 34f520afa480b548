#include "shared/DailyTasks.h"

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
    const QString registry = qEnvironmentVariable("ORVANE_REGISTRY");
    if (!registry.isEmpty())
        task.environment.append({QStringLiteral("ORVANE_REGISTRY"), registry});
    return task;
}
