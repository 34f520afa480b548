#include "dbsetup/CommandLine.h"
#include "dbsetup/DatabaseCreation.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty()) {
        err << DbSetupUsage;
        return 2;
    }
    QString error;
    std::optional<CreateCommand> command =
        parseCreateCommand(arguments, QCoreApplication::applicationDirPath(), &error);
    if (!command) {
        err << error << "\n" << DbSetupUsage;
        return 2;
    }
    MessageBox::setMode(MessageBox::Mode::StandardError);
    readInstalledChoices(command->choices);
    const CreationResult result = CreateDatabase(command->choices, command->options);
    switch (result.outcome) {
    case CreationOutcome::Created:
        out << "The Orvane database has been created.\n";
        return 0;
    case CreationOutcome::KeptExisting:
        out << "The existing Orvane database was kept; nothing was changed.\n";
        return 0;
    case CreationOutcome::Failed:
        break;
    }
    err << "The Orvane database could not be created: " << result.error << "\n";
    return 1;
}
