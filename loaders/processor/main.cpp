#include "loaders/ServiceStartup.h"
#include "loaders/processor/ProcessorRun.h"
#include "platform/ProgramSignals.h"

#include <QCoreApplication>

// The processor, started once a day by its scheduled task: turns the raw rows
// the collector stored into call records. Exit status 0 when the run ended
// normally, 1 when anything failed.
int main(int argc, char** argv)
{
    ProgramSignals::ignoreFileSizeLimit();
    QCoreApplication app(argc, argv);
    return Loaders::runLoader(Loaders::processorProgram(), QCoreApplication::applicationDirPath(),
                              Processor::runProcessor);
}
