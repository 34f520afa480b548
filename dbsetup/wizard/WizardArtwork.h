#pragma once

#include <QPixmap>

namespace DbSetup {

// The wizard's pictures, drawn rather than shipped: the header banner and
// emblem, the tall side picture, the server logos and the lamps.
namespace WizardArtwork {

QPixmap headerBanner(); // 200 x 56
QPixmap headerEmblem(); // 52 x 48
QPixmap sidePicture();  // 164 x 318

enum class Server {
    MySql,
    SqlServer,
    PostgreSql
};
QPixmap serverLogo(Server server); // 320 x 44

QPixmap lamp(bool lit); // 24 x 24

} // namespace WizardArtwork

} // namespace DbSetup
