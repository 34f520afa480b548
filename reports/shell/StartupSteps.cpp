#include "reports/shell/StartupSteps.h"

#include "reports/common/ProgramValues.h"
#include "reports/common/Session.h"
#include "shared/Database.h"
#include "shared/WindowHelpers.h"
#include "shared/modReg.h"

#include <QtDebug>

namespace Reports {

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
    if (writeProductValue(QStringLiteral("Version"), ReportsVersion, QStringLiteral("Reports")) != 0)
        qWarning().noquote() << productValueNotWritten(QStringLiteral("Version"), QStringLiteral("Reports"));
    loadDatabaseSettings();
}

void loadPreferences(Session& session)
{
    session.ReportsLocation = productValueOr(QStringLiteral("ReportsLocation"), programFolder());
    session.DocsLocation = productValueOr(QStringLiteral("DocsLocation"),
                                  subFolder(programFolder(), QStringLiteral("Company Docs")));
    session.Currency = productValueOr(QStringLiteral("Currency"), QStringLiteral("£"));
}

bool readServerAddress()
{
    DBIP = readProductValue(QStringLiteral("DBIP"));
    return !DBIP.isEmpty();
}

QStringList requiredFolders(const QString& reportsLocation)
{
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

} // namespace StartupSteps

} // namespace Reports
