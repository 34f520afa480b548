#pragma once

#include "dbsetup/SetupChoices.h"

#include <QString>

namespace DbSetup {

// What the wizard's pages share while the program runs: the answers, and
// the installation's folder (the program's own, which tests replace).
SetupChoices& wizardChoices();
QString installationRoot();
void setInstallationRoot(const QString& root);

} // namespace DbSetup
