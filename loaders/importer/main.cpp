#include "loaders/ServiceStartup.h"
#include "loaders/importer/CsvImporter.h"
#include "platform/ProgramSignals.h"

#include <QCoreApplication>

// The importer, started once a day by its scheduled task: loads the inbox
// files of its folder into the call records. Exit status 0 when the run
// ended normally, 1 when anything failed.
int main(int argc, char** argv)
{
    ProgramSignals::ignoreFileSizeLimit();
    QCoreApplication app(argc, argv);
    return Loaders::runLoader(Loaders::importerProgram(), QCoreApplication::applicationDirPath(),
                              Importer::ImportCsvFiles);
}
