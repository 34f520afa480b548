// Draws the product picture with the reports tool's own artwork and writes
// it as a JPEG file, at build time:
//   orvane_product_picture <build>/reports/Reports/Orvane.jpg
#include "reports/common/Artwork.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

using namespace Reports;

int main(int argc, char** argv)
{
    // Drawn without a screen: a build has none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: orvane_product_picture <file.jpg>\n");
        return 2;
    }
    const QString path = arguments.at(1);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImageWriter writer(path, "jpeg");
    writer.setQuality(92);
    if (!writer.write(Artwork::productPicture())) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
