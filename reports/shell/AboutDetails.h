#pragma once

#include "shared/Settings.h"

#include <QPixmap>
#include <QSize>
#include <QString>

namespace Reports {

// What the About window shows, without the window.
namespace AboutDetails {

// "Orvane Reports V" and the version's major, minor and revision numbers as
// plain decimals; a missing revision shows as 0 ("1.16" -> "Orvane Reports V1.16.0").
QString versionLine(const QString& version);

// The customer logo: the picture file External.dll in folder (any picture
// format Qt reads, whatever the name says), fitted into box keeping its
// proportions. A null pixmap when the file is missing or no picture.
QPixmap customerLogo(const QString& folder, const QSize& box);

// The address of one of the maker's pages the About window links to
// (GroupPageURL, DonationURL, ProfilePageURL, MicroblogURL); an empty text
// when none is set.
QString linkAddress(Setting link);

} // namespace AboutDetails

} // namespace Reports
