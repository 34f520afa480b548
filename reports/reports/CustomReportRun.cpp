/*
 * Carries out one custom report in a fixed order: the run folder and report file, a read-only
 * snapshot, the site list, extension names when needed, the page head and column header, a call
 * count, and then the paged walk that filters and writes each row. After the walk,
 * ReportRunSteps::finish writes the footer and audit row. Every failure goes through one lambda
 * that closes the file and records the outcome, so a failed run still reports whatever folder and
 * file path it had obtained. The count and the walk share the one snapshot, which ends only after
 * the last row is read.
 */
#include "reports/reports/CustomReportRun.h"

#include "reports/common/ReadSnapshot.h"
#include "reports/common/WorkFolder.h"
#include "reports/reports/CallRows.h"
#include "reports/reports/CustomReportRows.h"
#include "reports/reports/PresetReportRun.h"
#include "reports/reports/ReportFile.h"
#include "reports/reports/ReportRunSteps.h"
#include "reports/reports/ReportWriter.h"
#include "shared/Database.h"
#include "shared/PreparedStatement.h"
#include "shared/SiteTable.h"

#include <QSqlError>
#include <QSqlRecord>

namespace Reports {

namespace {

using Outcome = CustomReportResult::Outcome;

// Progress is reported for records 1, 129, 257 and so on, and for the last record.
constexpr qint64 ProgressEvery = 128;

// The calls the report walks: those of the extension typed, else all.
struct CallQuery {
    QString countSql;
    // Left empty, with no binds, when no extension was typed, so all of tblphonedata is counted
    // and read.
    QString condition; // the calls' filter, without WHERE
    QVariantList binds;

    explicit CallQuery(const QString& extension)
    {
        countSql = QStringLiteral("SELECT COUNT(*) FROM tblphonedata");
        if (!extension.isEmpty()) {
            condition = QStringLiteral("Extension = ?");
            countSql += QStringLiteral(" WHERE ") + condition;
            binds = {extension};
        }
    }
};

} // namespace

CustomReportResult CustomReportRun::run(const CustomReportRequest& request, const QString& connection,
                                        const Progress& progress)
{
    CustomReportResult result;
    ReportFile file;
    // Returns a copy of result with the outcome and error set. Fields filled before the failure,
    // such as report.runFolder, are kept.
    const auto failed = [&](Outcome outcome, const QString& error) {
        file.close();
        result.outcome = outcome;
        result.error = error;
        return result;
    };

    QString error;
    const std::optional<QString> runFolder = WorkFolder::newRunFolder(&error);
    if (!runFolder)
        return failed(Outcome::FileFailed, error);
    result.report.runFolder = *runFolder;
    if (!file.create(*runFolder, QStringLiteral("rpt.tmp")))
        return failed(Outcome::FileFailed, file.error());
    result.report.file = file.path();

    const std::optional<SqlDialect> dialect = Database::dialect(connection);
    // An unknown connection dialect falls back to the MySQL server kind.
    ReadSnapshot snapshot(connection, dialect ? dialect->server() : SqlDialect::Server::MySql);
    if (!snapshot.error().isEmpty())
        return failed(Outcome::QueryFailed, snapshot.error());

    // The first site (the lowest ID) for the page head.
    SiteTable siteTable(connection);
    const std::optional<QList<SiteRow>> sites = siteTable.readAll();
    if (!sites)
        return failed(Outcome::QueryFailed, siteTable.lastError());

    std::shared_ptr<const LookupService> lookups;
    // Names are loaded only when the Extension Name column is ticked. Otherwise lookups stays
    // null, and no column rule then asks for a name.
    if (request.shows(CustomColumn::ExtensionName)) {
        lookups = LookupService::load(connection, {LookupTable::Extensions}, &error);
        if (!lookups)
            return failed(Outcome::QueryFailed, error);
    }

    ReportPage page = ReportRunSteps::page(request.reportName, request.docsLocation);
    // With no site rows, the page keeps the head that ReportRunSteps::page gave it.
    if (!sites->isEmpty())
        page.site = sites->first();

    const CustomRowBuilder builder(request, lookups);
    const std::unique_ptr<ReportWriter> writer = ReportWriter::createCustom(request.csv());
    // Head and header are written before the count, so a NoData result still leaves a file holding
    // them.
    file.writeLines(writer->head(page));
    file.writeLines(writer->header(builder.labels()));

    const CallQuery query(request.extension);
    PreparedStatement count(connection);
    if (!count.run(query.countSql, query.binds) || !count.nextRow())
        return failed(Outcome::QueryFailed, count.lastError());
    const qint64 found = count.query().value(0).toLongLong();
    // With no calls, the file is closed without rows, footer or audit row, and the outcome is
    // NoData rather than a failure.
    if (found == 0) {
        file.close();
        result.outcome = Outcome::NoData;
        return result;
    }

    CallRows calls(connection, request.callFields);
    calls.readOnly(builder.fieldsRead());
    if (!calls.openPaged(query.condition, query.binds))
        return failed(Outcome::QueryFailed, calls.lastError());
    result.report.layout.rowsBegin = file.position();
    qint64 record = 0;
    ReportRow cells;
    // The walk stops after the counted number of calls, so calls added after the count are not
    // read. A null from next ends the walk early, and calls.failed() then tells a read error apart
    // from the end of the data.
    while (record < found) {
        cells.clear(); // lets the next call's texts take the memory of this one's
        const CallFields* const call = calls.next();
        if (!call)
            break;
        ++record;
        if (progress && (record % ProgressEvery == 1 || record == found))
            progress(record, found, PresetReportRun::progressText(record, found));
        // Only calls that every ticked filter keeps are written and counted in result.rows.
        if (builder.build(*call, cells)) {
            file.writeRow(*writer, cells);
            ++result.rows;
        }
    }
    if (calls.failed())
        return failed(Outcome::QueryFailed, calls.lastError());
    calls.close();
    snapshot.end();

    // finish writes the footer and the audit row. A file error turns the run into FileFailed,
    // while an audit error leaves it Done with auditError set.
    const ReportRunSteps::Ending ending =
        ReportRunSteps::finish(file, *writer, result.rows, std::nullopt, connection,
                               dialect ? dialect->dbType() : DBType, request.user, request.reportName);
    result.report.layout.rowsEnd = ending.rowsEnd;
    if (!ending.fileError.isEmpty())
        return failed(Outcome::FileFailed, ending.fileError);
    result.auditError = ending.auditError;
    return result;
}

DatabaseWork CustomReportRun::work(CustomReportRequest request)
{
    // The request is moved into the job's lambda, so the work keeps its own copy. Progress is
    // forwarded to the job context, and the result travels as a QVariant, which Q_DECLARE_METATYPE
    // allows.
    return [request = std::move(request)](JobContext& context, const QString& connection) {
        const CustomReportResult result =
            run(request, connection,
                [&context](qint64 done, qint64 total, const QString& text) { context.progress(done, total, text); });
        return JobResult::done(QVariant::fromValue(result));
    };
}

} // namespace Reports
