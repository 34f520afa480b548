#pragma once

#include "platform/Services.h"

#include <QString>

// The collector as the service OrvaneCollect: the program
// Collector/orvane_collector of the installation, run as the owner of the
// installation's root folder with the registry folder this program uses.
// It is not started while its settings cannot be read, and is started again
// after it ends by a fault.
// The reports tool (sites, archive) and the setup wizard control it.
//
//   QString error;
//   if (!Services::stop(collectorService(root), 60000, &error)) report(error);

// The collector's exit statuses that say it cannot run here: another
// collector of the installation runs, or its pid file cannot be held. The
// service is not started again after them.
inline constexpr int CollectorExitAlreadyRunning = 3;
inline constexpr int CollectorExitNoPidFile = 4;

inline const QString CollectorServiceName = QStringLiteral("OrvaneCollect");
inline const QString CollectorServiceDescription =
    QStringLiteral("Orvane Data Collection Service for the Orvane Call Accounting Software.");

Services::Service collectorService(const QString& installationRoot);
