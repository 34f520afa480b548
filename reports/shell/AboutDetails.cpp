/*
 * Gives the About window its version line, its customer logo read from a picture file, and its
 * link addresses read from the settings.
 */
#include "reports/shell/AboutDetails.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QVersionNumber>

namespace Reports {

namespace AboutDetails {

QString versionLine(const QString& version)
{
    // Parts missing from the string read as 0, which is how "1.16" ends as V1.16.0.
    const QVersionNumber number = QVersionNumber::fromString(version);
    return QStringLiteral("Orvane Reports V%1.%2.%3")
        .arg(number.majorVersion())
        .arg(number.minorVersion())
        .arg(number.microVersion());
}

QPixmap customerLogo(const QString& folder, const QSize& box)
{
    QImageReader reader(QDir(folder).filePath(QStringLiteral("External.dll")));
    reader.setDecideFormatFromContent(true); // the name's ending says nothing of the format
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    // Only a picture larger than the box in either direction is scaled down; a smaller one keeps
    // its own size and is never enlarged.
    const QImage fitted = image.width() > box.width() || image.height() > box.height()
        ? image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : image;
    return QPixmap::fromImage(fitted);
}

QString linkAddress(Setting link)
{
    return Settings::text(link).trimmed();
}

} // namespace AboutDetails

} // namespace Reports
