/*
 * Builds the page head of a report run and ends the run: the footer is written and the file
 * closed, then an access-log row is inserted only if the close succeeded. Each failure is returned
 * in Ending rather than stopping the caller.
 */
#include "reports/reports/ReportRunSteps.h"

#include "platform/Ansi.h"
#include "platform/Clock.h"
#include "reports/common/ProgramValues.h"
#include "reports/reports/ReportFile.h"
#include "shared/AccessLog.h"
#include "shared/PreparedStatement.h"

namespace Reports {

namespace ReportRunSteps {

ReportPage page(const QString& reportName, const QString& docsLocation)
{
    const QDateTime now = Clock::now();
    ReportPage page;
    page.reportName = reportName;
    page.date = Ansi::shortDate(now.date());
    page.time = Ansi::timeText(now.time()).left(5);
    page.version = ReportsVersion;
    page.logoPath = subFolder(docsLocation, QStringLiteral("Logo.jpg"));
    return page;
}

Ending finish(ReportFile& file, const ReportWriter& writer, qint64 rows, const std::optional<QString>& totalCost,
              const QString& connection, const QString& dbType, const QString& user, const QString& reportName)
{
    Ending ending;
    // The position is read before the footer is written, so it marks where the rows end.
    ending.rowsEnd = file.position();
    file.writeLines(writer.footer(rows, totalCost));
    // On a failed close the audit insert is skipped, so auditError stays empty.
    if (!file.close()) {
        ending.fileError = file.error();
        return ending;
    }
    const AccessLogStatement audit = accessLogStatement(dbType, user, AccessLogEvent::ReportRun + reportName);
    PreparedStatement insert(connection);
    // A failed insert leaves the written file in place; its error is reported apart from
    // fileError.
    if (!insert.run(audit.sql, audit.binds))
        ending.auditError = insert.lastError();
    return ending;
}

} // namespace ReportRunSteps

} // namespace Reports
