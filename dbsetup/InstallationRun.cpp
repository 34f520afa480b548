#include "dbsetup/InstallationRun.h"

#include "dbsetup/RegistryDefaults.h"
#include "platform/Services.h"
#include "platform/Tasks.h"
#include "shared/CollectorService.h"
#include "shared/DailyTasks.h"

#include <QDir>

namespace {

InstallationResult failed(const QString& step, const QString& why)
{
    return {CreationOutcome::Failed, step + QStringLiteral(": ") + why};
}

} // namespace

bool InstallCollectorService(const QString& root, QString* error)
{
    const Services::Service collector = collectorService(root);
    return Services::install(collector, error) && Services::enable(collector, error);
}

bool CreateDailyTasks(const QString& root, QString* error)
{
    const QDir installation(QDir::cleanPath(root));
    return Tasks::create(dailyTask(ProcessorDailyTask, installation.filePath(QStringLiteral("Processor"))), error)
        && Tasks::create(dailyTask(ImporterDailyTask, installation.filePath(QStringLiteral("Importer"))), error);
}

InstallationResult RunInstallation(const SetupChoices& choices, const QString& root,
                                   const CreationOptions& options)
{
    QString why;
    if (!WriteRegistryDefaults(choices, root, &why))
        return failed(QStringLiteral("The settings were not written"), why);
    if (!InstallCollectorService(root, &why))
        return failed(QStringLiteral("The collector service was not installed"), why);
    if (!CreateDailyTasks(root, &why))
        return failed(QStringLiteral("The daily tasks were not created"), why);
    if (!writeSettings({dbTypeSetting(choices)}, &why))
        return failed(QStringLiteral("The settings were not written"), why);
    const CreationResult created = CreateDatabase(choices, options);
    if (created.outcome == CreationOutcome::Failed)
        return failed(QStringLiteral("The database was not created"), created.error);
    return {created.outcome, {}};
}
