/*
 * Keeps the wizard's shared state in function-local statics created on first use: one set of
 * choices and an optional root that replaces the program's folder.
 */
#include "dbsetup/wizard/WizardState.h"

#include <QCoreApplication>

namespace DbSetup {

namespace {

QString& rootOverride()
{
    static QString root;
    return root;
}

} // namespace

SetupChoices& wizardChoices()
{
    static SetupChoices choices;
    return choices;
}

QString installationRoot()
{
    // An empty override, the starting value, means the program's folder.
    return rootOverride().isEmpty() ? QCoreApplication::applicationDirPath() : rootOverride();
}

void setInstallationRoot(const QString& root)
{
    rootOverride() = root;
}

} // namespace DbSetup
