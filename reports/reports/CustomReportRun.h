#pragma once

#include "reports/common/DatabaseJob.h"
#include "reports/reports/CustomReportRequest.h"
#include "reports/reports/ReportHandOff.h"

#include <QMetaType>
#include <QString>

#include <functional>

namespace Reports {

// How a custom report run ended, and where its report is.
struct CustomReportResult {
    enum class Outcome {
        Done,        // the report is complete in report.file, its audit row written (or auditError)
        NoData,      // the query returned no call: no report, no audit row
        QueryFailed, // the database refused a statement or could not be read (error says why)
        FileFailed,  // the work folder or the report file could not be written
    };
    Outcome outcome = Outcome::Done;
    QString error;
    qint64 rows = 0;       // rows written
    FinishedReport report; // the file and where its rows lie (the head only on NoData)
    QString auditError;    // the "Report Run - " row that could not be written
};

} // namespace Reports

Q_DECLARE_METATYPE(Reports::CustomReportResult)

namespace Reports {

// The custom report run without windows: from a request to a finished HTML
// or CSV report file "rpt.tmp" in a run folder of the user's private work
// folder. The calls of the extension typed (all calls without one) are
// counted and read in one read-only snapshot, extension names come from
// the lookup service, each row is filtered and written as CustomRowBuilder
// says, and after the footer the audit row "Report Run - <name>" is written.
//
//   auto* job = startDatabaseJob(window, jobDatabaseSettings(), CustomReportRun::work(request), {panel});
class CustomReportRun {
public:
    using Progress = std::function<void(qint64 done, qint64 total, const QString& text)>;

    // The run on the open connection of that name; validate() is the caller's.
    static CustomReportResult run(const CustomReportRequest& request, const QString& connectionName,
                                  const Progress& progress = {});

    // The run as a job's work: its value is the CustomReportResult.
    static DatabaseWork work(CustomReportRequest request);
};

} // namespace Reports
