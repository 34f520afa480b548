#pragma once

#include "reports/common/DatabaseJob.h"
#include "reports/reports/PresetReportRequest.h"
#include "reports/reports/ReportPages.h"

#include <QMetaType>
#include <QString>

#include <functional>

namespace Reports {

// How a preset report run ended, and where its report is.
struct PresetReportResult {
    enum class Outcome {
        Done,         // the report is complete in file
        NoData,       // the statement selected no call: no report to show, no audit row
        QueryFailed,  // the database refused a statement or could not be read (error says why)
        NoDefinition, // the report's definition file is missing or unreadable
        FileFailed,   // the work folder or the report file could not be written
    };
    Outcome outcome = Outcome::Done;
    QString error; // what failed, for the message box (empty when Done or NoData)

    qint64 rows = 0;       // rows written to the report
    qint64 totalPence = 0; // the cost total (64-bit; 0 for a report without costs)
    QString totalText;     // the total as the footer writes it ("1,234.56")

    bool csv = false;  // CSV (output to an external program) rather than HTML
    QString runFolder; // the run's own folder: hold it while a viewer shows the file
    QString file;      // "rpt.tmp" in runFolder (also written on NoData: the head only)
    // Byte offsets in file: where the first row line begins and where the
    // line after the last row begins (the footer's first line). Everything
    // before rowsBegin is the head, title and column header; everything from
    // rowsEnd on is the footer. The lines between are the rows, one line
    // each, and in HTML the header repeats at page intervals (an empty line
    // in the plain style).
    qint64 rowsBegin = 0;
    qint64 rowsEnd = 0;
    // After how many rows the header was repeated: first after
    // firstPageRows rows, then every pageRows rows (0 for CSV).
    int firstPageRows = 0;
    int pageRows = 0;
    // Where the viewer and the printer find the rows.
    ReportLayout layout() const { return {rowsBegin, rowsEnd, firstPageRows, pageRows}; }

    QString coverError; // a cover or backing page that could not be written (the run goes on)
    QString auditError; // the "Report Run - " audit row that could not be written
};

} // namespace Reports

Q_DECLARE_METATYPE(Reports::PresetReportResult)

namespace Reports {

// The preset report run without windows: from a request to a finished HTML
// or CSV report file in a run folder of the user's private work folder.
// Runs on the connection it is given (the job's own), reading the count and
// the calls in one read-only snapshot; lookups are loaded once; the audit
// row "Report Run - <name>" is written when a report was made.
//
//   auto* job = startDatabaseJob(window, jobDatabaseSettings(), PresetReportRun::work(request), {});
//   connect(job, &Job::progressed, ...);   // "Processing Record i Of n"
//   connect(job, &Job::finished, [](const JobResult& r) {
//       if (!r.ok) show(r.error);   // the connection could not be opened
//       const auto result = r.value.value<PresetReportResult>();
//       ... });
class PresetReportRun {
public:
    using Progress = std::function<void(qint64 done, qint64 total, const QString& text)>;

    // The run itself, on the open connection of that name. Validation
    // (validate()) is the caller's, before the run.
    static PresetReportResult run(const PresetReportRequest& request, const QString& connectionName,
                                  const Progress& progress = {});

    // The run as a job's work: its value is the PresetReportResult, whatever
    // the outcome.
    static DatabaseWork work(PresetReportRequest request);

    // "Processing Record i Of n".
    static QString progressText(qint64 row, qint64 count);
};

} // namespace Reports
