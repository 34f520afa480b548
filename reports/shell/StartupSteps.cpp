#include "reports/shell/StartupSteps.h"

#include "reports/shell/ProgramValues.h"
#include "shared/Database.h"
#include "shared/WindowHelpers.h"
#include "shared/modReg.h"

namespace StartupSteps {

namespace {
QString productValueOr(const QString& name, const QString& fallback)
{
    const QString value = readProductValue(name);
    return value.isEmpty() ? fallback : value;
}
} // namespace

void loadSettings()
{
    writeProductValue(QStringLiteral("Version"), ReportsVersion, QStringLiteral("Reports"));
    loadDatabaseSettings();
}

void loadPreferences()
{
    ReportsLocation = productValueOr(QStringLiteral("ReportsLocation"), programFolder());
    DocsLocation = productValueOr(QStringLiteral("DocsLocation"),
                                  subFolder(programFolder(), QStringLiteral("Company Docs")));
    Currency = productValueOr(QStringLiteral("Currency"), QStringLiteral("£"));
}

bool readServerAddress()
{
    DBIP = readProductValue(QStringLiteral("DBIP"));
    return !DBIP.isEmpty();
}

QStringList requiredFolders()
{
    return {subFolder(programFolder(), QStringLiteral("Reports")),
            subFolder(programFolder(), QStringLiteral("Reports/Standard")),
            subFolder(programFolder(), QStringLiteral("Company Docs")),
            subFolder(ReportsLocation, QStringLiteral("Reports"))};
}

QStringList missingFolders()
{
    QStringList missing;
    for (const QString& folder : requiredFolders()) {
        if (!DirExists(folder))
            missing.append(folder);
    }
    return missing;
}

} // namespace StartupSteps
