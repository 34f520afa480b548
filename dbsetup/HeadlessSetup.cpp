/*
 * Runs the setup program's windowless modes. It switches on the command's mode, calls the setup
 * step for that mode, and turns the outcome into text on out or err plus an exit status. The
 * installing and upgrading modes first pass prepareSetup. Most failures leave their message in
 * error and fall through to the shared end of the switch, which prints it and returns 1.
 */
#include "dbsetup/HeadlessSetup.h"

#include "dbsetup/DatabaseUpgrade.h"
#include "dbsetup/InstallationRun.h"
#include "dbsetup/SetupStart.h"
#include "dbsetup/WizardChoices.h"
#include "platform/Services.h"
#include "shared/CollectorService.h"

namespace DbSetup {

namespace {

// The longest wait Services::start gets for the collector to come up: 30000 ms, that is 30
// seconds.
constexpr qint64 CollectorStartLimitMs = 30000;

// Reports a creation that went through. KeptExisting says the existing database was left
// untouched; any other outcome that reaches here says it was created. It always returns the exit
// status 0.
int created(CreationOutcome outcome, QTextStream& out)
{
    if (outcome == CreationOutcome::KeptExisting)
        out << "The existing Orvane database was kept; nothing was changed in it.\n";
    else
        out << "The Orvane database has been created.\n";
    return 0;
}

} // namespace

int runHeadless(SetupCommand command, const QString& root, QTextStream& out, QTextStream& err)
{
    QString error;
    switch (command.mode) {
    case SetupMode::CreateDatabase: {
        readInstalledChoices(command.choices);
        const CreationResult result = CreateDatabase(command.choices, command.options);
        if (result.outcome != CreationOutcome::Failed)
            return created(result.outcome, out);
        // This failure returns here rather than at the shared end, because its message is in
        // result.error, not in error.
        err << "The Orvane database could not be created: " << result.error << "\n";
        return 1;
    }
    case SetupMode::Install: {
        if (!prepareSetup(root, &error))
            break;
        // With defaultAccount, setAccount is called with custom false, so the empty user and
        // password are ignored and the default account is used.
        if (command.defaultAccount)
            setAccount(command.choices, false, {}, {});
        const InstallationResult result = RunInstallation(command.choices, root, command.options);
        if (!result.ok()) {
            error = result.error;
            break;
        }
        // notDone is empty only where systemd runs, so the collector service is named only then;
        // elsewhere collectorStartText's instructions are printed instead.
        if (result.notDone.isEmpty())
            out << "Orvane is installed: settings, the collector service (not started) and the daily tasks.\n";
        else
            out << "Orvane is installed: settings and the daily tasks.\n"
                << result.notDone << "\n";
        return created(result.outcome, out);
    }
    case SetupMode::StartCollector:
        if (!Services::start(collectorService(root), CollectorStartLimitMs, &error))
            break;
        out << "The collector is running.\n";
        return 0;
    case SetupMode::UpgradeDatabase:
        // The || stops at the first failure, so no upgrade is tried when the folder check or the
        // secret defaults fail.
        if (!prepareSetup(root, &error) || !UpgradeDatabase(command.options.dataFile, &error))
            break;
        out << "The Orvane database has been upgraded.\n";
        return 0;
    }
    // Every break lands here with error holding the failed step's message.
    err << error << "\n";
    return 1;
}

} // namespace DbSetup
