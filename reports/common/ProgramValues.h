#pragma once

#include "shared/Version.h"

#include <QString>

namespace Reports {

// Values of the reports tool fixed for the whole program. What the start-up
// and the login find out is kept in the Session (Session.h); the database
// values (DBType, DBIP ...) live in shared/Database.h.

// The program's version, written to the registry at every start.
inline const QString ReportsVersion = QString::fromLatin1(OrvaneVersion);
// The title of the reports tool's message boxes.
inline const QString ReportsTitle = QStringLiteral("Orvane Reports");

// The folder of the program file (where the installation's Reports, Company
// Docs and the automatic backup live). Tests point it elsewhere.
QString programFolder();
// The installation's root folder: the one above the reports tool's folder.
QString installationRoot();
void setProgramFolder(const QString& folder);

// A folder below base, written with either separator ("Reports\Standard"),
// as a path of this system.
QString subFolder(const QString& base, const QString& relative);

} // namespace Reports
