#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;

namespace Reports {

// The reports tool's pictures, drawn at run time so the program carries no
// image files.
namespace Artwork {

// The product mark: a handset in a ring with the product name beside it.
QPixmap productBanner(int width, int height, const QColor& background, const QColor& text);
// The product picture that the coloured report head and the cover page
// show, installed as Reports/Orvane.jpg: the product mark on white at twice
// the head's 210 by 57 cell, so it stays sharp when printed.
inline constexpr QSize ProductPictureSize{420, 114};
QImage productPicture();
// A menu item's picture: a rounded tile in the item's colour with a glyph.
QPixmap itemPicture(const QString& glyph, const QColor& colour, int size);
// The same picture in soft grey, as the item shows it until it is pointed at.
QPixmap itemCover(const QString& glyph, const QColor& colour, int size);
// The login's padlock on a tile of the given colour.
QPixmap padlock(const QColor& colour, int size);
// A store of data (a drum of three layers) on a tile of the given colour.
QPixmap store(const QColor& colour, int size);
// A start-up step marker: a small disc.
QPixmap stepMarker(const QColor& colour, int size);

// Shared looks.
void setTextColour(QWidget* widget, const QColor& colour);
void setBackground(QWidget* widget, const QColor& colour);

} // namespace Artwork

} // namespace Reports
