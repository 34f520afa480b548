/*
 * Runs the windowed setup wizard: one Qt application, windowed services, a setup check against the
 * installation root, then the first form and the event loop.
 */
#include "dbsetup/wizard/WizardProgram.h"

#include "dbsetup/SetupStart.h"
#include "dbsetup/wizard/Form3.h"
#include "dbsetup/wizard/WizardState.h"
#include "platform/MessageBox.h"
#include "platform/gui/Forms.h"
#include "platform/gui/WindowedServices.h"

#include <QApplication>

namespace DbSetup {

bool startWizard()
{
    QString error;
    if (!prepareSetup(installationRoot(), &error)) {
        MessageBox::show(error, WizardPage::Caption, MessageBox::Icon::Critical);
        return false;
    }
    Forms::Show<Form3>();
    return true;
}

int runWizard(int& argc, char** argv)
{
    QApplication app(argc, argv);
    installWindowedServices();
    if (!startWizard())
        return 1;
    const int status = app.exec();
    // A non-zero event-loop status wins; otherwise the wizard's own status is returned, e.g. 0 and
    // 3 give 3.
    return status != 0 ? status : wizardExitStatus();
}

} // namespace DbSetup
