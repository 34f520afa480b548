#include "collector/CollectorService.h"
#include "collector/StopSignal.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>

// The collector runs without a window until SIGTERM or SIGINT, then stores
// what it holds and exits. Its folder is the executable's folder, or the
// folder named by ORVANE_COLLECTOR_DIR.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    MessageBox::setMode(MessageBox::Mode::StandardError);
    const QString folder = qEnvironmentVariableIsEmpty("ORVANE_COLLECTOR_DIR")
        ? QCoreApplication::applicationDirPath()
        : qEnvironmentVariable("ORVANE_COLLECTOR_DIR");
    Collector::CollectorService collector(folder);
    Collector::StopSignal stop;
    QObject::connect(&stop, &Collector::StopSignal::received, &app, [&] {
        collector.stop();
        QCoreApplication::quit();
    });
    collector.Main();
    return app.exec();
}
