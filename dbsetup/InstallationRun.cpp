/*
 * Carries out an installation as a chain of steps: settings from the choices, the collector
 * service, the two daily tasks, the server type, the database, and a login check. Each step
 * reports its reason through one shared why text. The first failure stops the chain, and failed
 * prefixes the reason with the step's name. On success the result carries the creation outcome
 * and, where systemd does not run, the text telling how to start the collector.
 */
#include "dbsetup/InstallationRun.h"

#include "dbsetup/DailyLoginCheck.h"
#include "dbsetup/RegistryDefaults.h"
#include "platform/Services.h"
#include "platform/Tasks.h"
#include "shared/CollectorService.h"
#include "shared/DailyTasks.h"

#include <QDir>

namespace DbSetup {

namespace {

// Joins step and reason as "step: why", for example "The daily tasks were not created: " followed
// by the reason; notDone stays empty.
InstallationResult failed(const QString& step, const QString& why)
{
    return {CreationOutcome::Failed, step + QStringLiteral(": ") + why, {}};
}

} // namespace

bool InstallCollectorService(const QString& root, QString* error)
{
    const Services::Service collector = collectorService(root);
    // The && means enable runs only after install succeeded; both calls write the same error.
    return Services::install(collector, error) && Services::enable(collector, error);
}

QString collectorStartText(const QString& root)
{
    // With systemd the collector starts with the machine, so the empty text means nothing is left
    // to do by hand.
    if (Services::backend() == Services::Backend::Systemd)
        return {};
    // The setup program's path inside the cleaned root, for example root "/opt/orvane/" gives
    // "/opt/orvane/orvane_dbsetup"; this path is quoted in the start command.
    const QString setup = QDir(QDir::cleanPath(root)).filePath(QStringLiteral("orvane_dbsetup"));
    return QStringLiteral("No service manager (systemd) runs on this machine, so the collector was not installed "
                          "as a service: it is not running and it does not start when the machine starts. Start "
                          "it with \"%1 --start-collector\", and again after every start of the machine.")
        .arg(setup);
}

bool CreateDailyTasks(const QString& root, QString* error)
{
    const QDir installation(QDir::cleanPath(root));
    // The Processor task is created first; if it fails, the Importer task is not tried.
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
    // DBType is written on its own after the daily tasks, and always, not only where it is
    // missing.
    if (!writeSettings({dbTypeSetting(choices)}, &why))
        return failed(QStringLiteral("The settings were not written"), why);
    const CreationResult created = CreateDatabase(choices, options);
    if (created.outcome == CreationOutcome::Failed)
        return failed(QStringLiteral("The database was not created"), created.error);
    // The programs log in with the daily login: the installation is done only when it works.
    if (!CheckDailyLogin(&why))
        return {CreationOutcome::Failed, why, {}};
    // The creation outcome passes through unchanged, so callers can tell a kept database from a
    // new one.
    return {created.outcome, {}, collectorStartText(root)};
}

} // namespace DbSetup
