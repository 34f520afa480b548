/*
 * Chooses between the wizard, when no argument is given, and the windowless modes. For those, the
 * command line is parsed, and the command then runs against the folder that holds the program
 * itself.
 */
#include "dbsetup/CommandLine.h"
#include "dbsetup/HeadlessSetup.h"
#include "dbsetup/wizard/WizardProgram.h"
#include "platform/MessageBox.h"
#include "platform/ProgramSignals.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace DbSetup;

int main(int argc, char* argv[])
{
    ProgramSignals::ignoreFileSizeLimit();
    if (argc <= 1)
        return runWizard(argc, argv);
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    QString error;
    const std::optional<SetupCommand> command =
        parseSetupCommand(app.arguments().mid(1), QCoreApplication::applicationDirPath(), &error);
    if (!command) {
        err << error << "\n"
            << DbSetupUsage;
        // A command line that cannot be parsed exits with 2, distinct from runHeadless's 0 and 1,
        // after printing the reason and the usage text.
        return 2;
    }
    // Message boxes go to standard error, since no windows are open in this mode.
    MessageBox::setMode(MessageBox::Mode::StandardError);
    return runHeadless(*command, QCoreApplication::applicationDirPath(), out, err);
}
