#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace Monitor {

// The monitor's pictures, drawn at run time so the program carries no
// image files.
namespace MonitorArtwork {

// The icon's eight pictures (imgMoon 0 to 7): 0, 2, 4 and 6 the plain icon,
// 1, 3 and 5 the feed-failed icon (a red badge with a white cross), 7 the
// feed-live icon (larger and brighter), so the animation blinks between the
// plain and the failed icon and ends on the live one.
inline constexpr int IdlePicture = 0;
inline constexpr int FailedPicture = 1;
inline constexpr int LivePicture = 7;
inline constexpr int PictureCount = 8;

QPixmap trayPicture(int index, int size = 32);
QIcon trayIcon(int index);

// A sidebar tile: a diagonal gradient of the colour, darker at the top left.
QPixmap tile(const QColor& colour, int size);
// The product's logo on white.
QPixmap logo(int width, int height);
// The about box's banner.
QPixmap banner(int width, int height);
// The pictures beside the icon menu's items: About an "i" on a blue disc,
// Exit a white cross on a red disc.
QPixmap aboutPicture(int size);
QPixmap exitPicture(int size);

} // namespace MonitorArtwork

} // namespace Monitor
