#pragma once

#include "reports/reports/ReportWriter.h"

#include <QString>

#include <optional>

namespace Reports {

class ReportFile;

// Steps the preset and the custom report runs share.
namespace ReportRunSteps {

// The page head of a run made now: the report's name, today's date and
// time, the version and the company logo in docsLocation; the site and the
// product picture are the caller's.
ReportPage page(const QString& reportName, const QString& docsLocation);

// How the end of a run went.
struct Ending {
    qint64 rowsEnd = 0; // where the footer begins in the file
    QString fileError;  // the file could not be written; empty when it was
    QString auditError; // the audit row could not be written; empty when it was
};

// The end of a run whose rows are written: the footer (the record count
// and, for a report with costs, the total), the file closed and, when it
// was written, the audit row "Report Run - <reportName>" of user inserted on
// the open connection for dbType.
Ending finish(ReportFile& file, const ReportWriter& writer, qint64 rows, const std::optional<QString>& totalCost,
              const QString& connection, const QString& dbType, const QString& user, const QString& reportName);

} // namespace ReportRunSteps

} // namespace Reports
