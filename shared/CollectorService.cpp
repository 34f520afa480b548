#include "shared/CollectorService.h"

#include "platform/Registry.h"
#include "platform/Tasks.h"

#include <QDir>

Services::Service collectorService(const QString& installationRoot)
{
    const QString root = QDir::cleanPath(QDir(installationRoot).absolutePath());
    Services::Service service;
    service.name = CollectorServiceName;
    service.program = QDir(root).filePath(QStringLiteral("Collector/orvane_collector"));
    service.user = Tasks::ownerOf(root);
    service.description = CollectorServiceDescription;
    // The collector reads the settings this program reads.
    service.environment = Registry::childEnvironment();
    // Without its settings it would run capturing nothing: a start says why instead.
    service.startProblem = [] { return Registry::readProblem(Registry::Hive::LocalMachine); };
    // It captures calls until it is stopped: one that ended by a fault runs again.
    service.restartAfterFault = true;
    service.notRestarted = {CollectorExitAlreadyRunning, CollectorExitNoPidFile};
    return service;
}
