/*
 * Carries out the start-up steps against the settings store and the file system, leaving messages
 * to its callers. loadSettings and readServerAddress fill program-wide database values, and
 * loadPreferences fills the session. The folder functions list the folders that are absent, for
 * the caller to report.
 */
#include "reports/shell/StartupSteps.h"

#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "shared/Database.h"
#include "shared/Settings.h"
#include "shared/WindowHelpers.h"

#include <QFileInfo>
#include <QtDebug>

#include <cstdio>

namespace Reports {

namespace StartupSteps {

namespace {
QString textOr(Setting setting, const QString& fallback)
{
    // Any empty text read falls back to the given default.
    const QString value = Settings::text(setting);
    return value.isEmpty() ? fallback : value;
}
} // namespace

void loadSettings()
{
    // A nonzero result counts as a failed write; it leaves only a warning, and the start goes on.
    if (Settings::write(Setting::ReportsVersion, ReportsVersion) != 0)
        qWarning().noquote() << Settings::notWritten(Setting::ReportsVersion);
    loadDatabaseSettings();
}

void loadPreferences(Session& session)
{
    session.ReportsLocation = textOr(Setting::ReportsLocation, programFolder());
    session.DocsLocation = textOr(Setting::DocsLocation, subFolder(programFolder(), QStringLiteral("Company Docs")));
    session.Currency = Settings::textOrDefault(Setting::Currency);
}

bool readServerAddress()
{
    DBIP = Settings::text(Setting::DBIP);
    // An empty address is reported to the caller as false rather than handled here.
    return !DBIP.isEmpty();
}

QStringList requiredFolders(const QString& reportsLocation)
{
    // The first three are below the program folder. The last is below reportsLocation, so a
    // separate reports location needs its own Reports subfolder.
    return {subFolder(programFolder(), QStringLiteral("Reports")),
            subFolder(programFolder(), QStringLiteral("Reports/Standard")),
            subFolder(programFolder(), QStringLiteral("Company Docs")),
            subFolder(reportsLocation, QStringLiteral("Reports"))};
}

QStringList missingFolders(const QString& reportsLocation)
{
    QStringList missing;
    for (const QString& folder : requiredFolders(reportsLocation)) {
        if (!DirExists(folder))
            missing.append(folder);
    }
    return missing;
}

QString missingFolderMessage(const QString& folder)
{
    // For example, "C:/Prog/Company Docs" gives a path of "C:/Prog" and a file name of "Company
    // Docs".
    const QFileInfo missing(folder);
    return ReinstallMessage
        + QStringLiteral(" Missing folder: %1 (the folder %2 has no \"%3\" in it)")
              .arg(folder, missing.path(), missing.fileName());
}

void writeMissingFolder(const QString& folder)
{
    const QString line = ReportsTitle + QStringLiteral(": ") + missingFolderMessage(folder);
    // The line is written in the local 8-bit encoding. Flushing at once keeps it from being lost
    // if the process ends right after.
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace StartupSteps

} // namespace Reports
