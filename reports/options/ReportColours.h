#pragma once

#include "shared/Settings.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace Reports {

// The four colours of the coloured HTML reports, stored as colour text: nine
// decimal digits, three each for red, green and blue ("002001118").
namespace ReportColours {

// The four settings, in the order they are read and written.
const QList<Setting>& settings();
// The colour a new installation writes for one of them.
QColor defaultColour(Setting colour);

// The 18 lines that show the table divide colour, Line4 .. Line21.
QStringList divideLines();

// "002001118" for red 2, green 1, blue 118.
QString colourText(const QColor& colour);
// The colour of a colour text; nothing unless it is nine digits of three
// parts from 000 to 255.
std::optional<QColor> colourFromText(const QString& text);
// The colour a stored text shows: its own, or the default when it is none.
QColor shownColour(Setting colour, const QString& stored);

// A colour picked in the colour dialog is applied unless it was cancelled
// (invalid) or is black.
bool applies(const QColor& picked);

} // namespace ReportColours

} // namespace Reports
