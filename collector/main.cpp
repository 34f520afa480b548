#include "collector/CollectorService.h"
#include "collector/StopSignal.h"
#include "platform/MessageBox.h"
#include "platform/PidFile.h"
#include "platform/ProgramSignals.h"
#include "shared/CollectorService.h"

#include <QCoreApplication>
#include <QDir>

// The collector runs without a window until SIGTERM or SIGINT, then stores
// what it holds and exits. Its folder is the executable's folder, or the
// folder named by ORVANE_COLLECTOR_DIR. One collector runs per folder: it
// holds the folder's pid file while it runs, and a second one ends at once
// (CollectorExitAlreadyRunning), as one that cannot hold it does
// (CollectorExitNoPidFile): the service does not start it again then.
int main(int argc, char** argv)
{
    ProgramSignals::ignoreFileSizeLimit();
    QCoreApplication app(argc, argv);
    MessageBox::setMode(MessageBox::Mode::StandardError);
    const QString folder = qEnvironmentVariableIsEmpty("ORVANE_COLLECTOR_DIR")
        ? QCoreApplication::applicationDirPath()
        : qEnvironmentVariable("ORVANE_COLLECTOR_DIR");
    const PidFile::Claim claim = PidFile::hold(Services::pidFilePath(folder, CollectorServiceName));
    if (!claim.file) {
        if (claim.holder > 0)
            qCritical("orvane_collector: a collector of this installation is running already (process %lld), so this "
                      "one ends.",
                      claim.holder);
        else if (claim.holder < 0)
            qCritical("orvane_collector: a collector of this installation is running already, so this one ends.");
        else
            qCritical("orvane_collector: the collector does not run: %s", qPrintable(claim.error));
        return claim.holder != 0 ? CollectorExitAlreadyRunning : CollectorExitNoPidFile;
    }
    Collector::CollectorService collector(folder);
    // A stop while the settings are read ends the collector at once; once
    // they are, it stops in order, storing what it read.
    Collector::StopSignal stop;
    QObject::connect(&collector, &Collector::CollectorService::settingsRead, &stop,
                     &Collector::StopSignal::orderly);
    QObject::connect(&stop, &Collector::StopSignal::received, &app, [&] {
        collector.stop();
        QCoreApplication::quit();
    });
    collector.Main();
    return app.exec();
}
