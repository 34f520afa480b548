#pragma once

#include "reports/reports/CallFields.h"
#include "reports/scheduled/ScheduledQuery.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace Reports {

// Everything one scheduled run reads, taken once at its start: the task's
// values and the settings the report depends on.
struct ScheduledRunRequest {
    QString report;         // the task's Report: "Standard\STD_<name>.ovt", below Reports
    QString output;         // "File" files the report; any other value mails it
    QString outputLocation; // the folder of output "File"
    TaskFilters filters;    // Account, Extension, Site
    QString timeFrom;       // TimeS, TimeF: "hh:mm" or empty
    QString timeTo;

    QString Providers; // "1" areas, "2" carriers and countries, else carriers
    QString Billing;   // read by billingUnit(BillingRule::ScheduledReport)
    QString TimeOpen;  // business hours (BusinessHours: the default when never set)
    QString TimeClosed;
    // CostCompute, read for every cost cell: "1" or empty use stored costs,
    // anything else computes them. Reads the registry unless set.
    std::function<QString()> costCompute;
    // The table the run reads its calls by (CallFieldColumns unless set).
    CallFieldTable callFields = CallFieldColumns;

    QString programFolder; // the reports tool's folder (Reports/Standard, Reports/Scheduled)

    // The request of a task: the four values the start-up read from its
    // file, the filters read from the file itself, the registry values.
    static ScheduledRunRequest take(const QString& report, const QString& output, const QString& outputLocation,
                                    const QString& taskPath);
};

// How a scheduled run ended.
struct ScheduledRunResult {
    enum class Outcome {
        Delivered,      // filed in the output folder or mailed
        NoData,         // the query selected no call: nothing is delivered
        NoTask,         // the task file cannot be read
        NoDefinition,   // Report names no readable definition inside Reports/Standard
        NoSite,         // the report filters by site and the task's Site is empty
        DatabaseFailed, // the database could not be opened or refused a statement
        FileFailed,     // the work folder or the report file could not be written
        Unsent,         // made, but neither filed nor mailed: kept in Reports/Scheduled/Unsent
    };
    Outcome outcome = Outcome::Delivered;
    QString error;       // what failed (empty when Delivered or NoData)
    QString deliveredTo; // the file written, or the mail's recipient
    QString keptAt;      // Unsent: the report's path there ("" when it could not be kept)
    qint64 rows = 0;     // lines written
    qint64 totalPence = 0;

    // Delivered, or nothing to deliver.
    bool succeeded() const { return outcome == Outcome::Delivered || outcome == Outcome::NoData; }
};

namespace ScheduledRun {

inline const QString ReportTitle = QStringLiteral("Scheduled Report");
inline const QString NoSiteMessage = QStringLiteral(
    "The task's report selects calls by site, but the task names no site: nothing was run. "
    "Give the task a site, or \"ALL\" for every site.");

// The definition file that a task's Report value names below the program's
// Reports folder: only a file directly inside Reports/Standard (no "..", no
// absolute path, no link that leads out). Nothing, with the reason, else.
std::optional<QString> definitionFile(const QString& programFolder, const QString& report, QString* error);

// The run on the open connection of that name: the report is built as CSV
// in a private run folder, then filed or mailed as the request says, with
// day naming the file. The run folder is removed at the end.
ScheduledRunResult run(const ScheduledRunRequest& request, const QString& connectionName, const QDate& day);

} // namespace ScheduledRun

// The reports tool's scheduled mode: runs the task of taskPath unattended
// with a database connection of its own and shows no window. user is not
// used. The result says whether the report went out, and why not.
ScheduledRunResult RunScheduledReport(const QString& report, const QString& user, const QString& output,
                                      const QString& outputLocation, const QString& taskPath);

} // namespace Reports
