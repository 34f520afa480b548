#pragma once

#include "dbsetup/DatabaseCreation.h"
#include "dbsetup/SetupChoices.h"

#include <QString>

namespace DbSetup {

// The installation: settings, the collector service, the loaders' daily
// tasks, the server type, then the database. Each step is waited for and
// checked before the next, and each can run again, so a second run repairs
// or repeats the first. Runs without windows; the wizard runs it off its
// window thread, the command line runs it as it stands.

struct InstallationResult {
    // Created or KeptExisting when every step went through; Failed when one
    // did not, with error saying which and why. What ran before it stays.
    CreationOutcome outcome = CreationOutcome::Failed;
    QString error;
    // When it went through: what the installation could not do here (see
    // collectorStartText), empty when nothing is missing.
    QString notDone;

    bool ok() const { return outcome != CreationOutcome::Failed; }
};

// The collector as the service OrvaneCollect of the installation at root,
// installed and enabled, not started.
bool InstallCollectorService(const QString& root, QString* error);

// Where no service manager runs (the pid-file backend) the collector service
// is only checked: nothing starts the collector with the machine. This text
// says so and how to start it; empty where systemd runs.
QString collectorStartText(const QString& root);

// "Orvane Processor" daily at 00:01 and "Orvane Importer" daily at 00:30,
// running the loaders of the installation at root.
bool CreateDailyTasks(const QString& root, QString* error);

// The whole run for the installation at root; options.dataFile is its Data.dat.
// It ends by logging in with the daily login of the settings it wrote
// (CheckDailyLogin): a login that cannot read the tables fails the run.
InstallationResult RunInstallation(const SetupChoices& choices, const QString& root,
                                   const CreationOptions& options);

} // namespace DbSetup
