// Writes a fresh zip archive of named files, for the build (Data.dat):
//   orvane_zip_pack ARCHIVE ROOT NAME...
// Each NAME is a file relative to ROOT and is stored under that name.
#include "zip/modVBZip.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 3) {
        err << "Usage: orvane_zip_pack ARCHIVE ROOT NAME...\n";
        return 2;
    }
    const QString archive = arguments.at(0);
    if (QFile::exists(archive) && !QFile::remove(archive)) {
        err << "orvane_zip_pack: " << archive << " cannot be replaced.\n";
        return 1;
    }
    QStringList names = arguments.mid(2);
    names.append(QString()); // the spare
    const ZipResult result = ZipFiles(archive, names, arguments.at(1), 0);
    if (!result) {
        err << "orvane_zip_pack: " << result.error << "\n";
        return 1;
    }
    return 0;
}
