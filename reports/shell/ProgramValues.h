#pragma once

#include "shared/Version.h"

#include <QString>

// Program-wide values of the reports tool that its windows read. The
// database values (DBType, DBIP, LoggedInUser ...) live in shared/Database.h.

// The program's version, written to the registry at every start.
inline const QString ReportsVersion = QString::fromLatin1(OrvaneVersion);
// The title of the reports tool's message boxes.
inline const QString ReportsTitle = QStringLiteral("Orvane Reports");

extern QString AccessRights;     // the user's 42-character rights string
extern bool UseStatsMainForm;    // statistics main window instead of the main menu
extern QString ReportsLocation;  // folder whose "Reports" subfolder holds custom reports
extern QString DocsLocation;     // folder of the company logo
extern QString Currency;         // symbol put before costs in preset reports

// The folder of the program file (where the installation's Reports, Company
// Docs and the automatic backup live). Tests point it elsewhere.
QString programFolder();
void setProgramFolder(const QString& folder);

// A folder below base, written with either separator ("Reports\Standard"),
// as a path of this system.
QString subFolder(const QString& base, const QString& relative);
