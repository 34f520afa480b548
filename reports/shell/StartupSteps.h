#pragma once

#include <QString>
#include <QStringList>

namespace Reports {

struct Session;

// The start-up of the reports tool without its window, so the splash and
// the command-line modes run the same steps.
namespace StartupSteps {

// Texts of the five steps, in order.
inline const QString LoadingPreferences = QStringLiteral("Loading Preferences...");
inline const QString ReadingReports = QStringLiteral("Reading Reports...");
inline const QString TestingConnection = QStringLiteral("Testing DB Connection...");
inline const QString CheckingFolders = QStringLiteral("Checking Folder Structure...");
inline const QString LoadingUi = QStringLiteral("Loading UI...");

inline const QString ReinstallMessage =
    QStringLiteral("There is a problem with your Orvane Reports installation. Please reinstall!");

// Before the first step: writes Version under the Reports key and reads the
// database type and login (DBType, SqlQuote, SQLUser, SQLPass).
void loadSettings();

// Step 1: ReportsLocation, DocsLocation and Currency with their defaults.
void loadPreferences(Session& session);

// Step 3: reads DBIP; false when it is empty.
bool readServerAddress();

// Step 4: the folders the installation must have, in the order they are
// tested (the last below reportsLocation), and those of them that are missing.
QStringList requiredFolders(const QString& reportsLocation);
QStringList missingFolders(const QString& reportsLocation);

// The reinstall message naming a missing folder and the folder that lacks
// it: what the command-line modes show, and what the windowed start writes
// on standard error beside its box of the bare message.
QString missingFolderMessage(const QString& folder);
// Writes that message on standard error, as a command-line mode shows it.
void writeMissingFolder(const QString& folder);

} // namespace StartupSteps

} // namespace Reports
