/*
 * Turns a PresetReportRequest into a report file on a job's database connection. run creates a run
 * folder and the file, opens a read-only snapshot, and writes the head, cover pages, title and
 * column header. It then counts the calls, streams them through RowFilters and RowBuilder, repeats
 * the header at page breaks and adds up costs. It ends the snapshot and has ReportRunSteps write
 * the footer and the audit row. Every failure after the file is created closes the file and
 * returns a result whose outcome and error say why. work wraps run as a DatabaseWork so it can run
 * as a background job with progress.
 */
#include "reports/reports/PresetReportRun.h"

#include "reports/common/ProgramValues.h"
#include "reports/common/ReadSnapshot.h"
#include "reports/common/WorkFolder.h"
#include "reports/reports/CallRows.h"
#include "reports/reports/CoverPages.h"
#include "reports/reports/PresetQuery.h"
#include "reports/reports/PresetRows.h"
#include "reports/reports/SideConnection.h"
#include "reports/reports/ReportFile.h"
#include "reports/reports/ReportRunSteps.h"
#include "reports/reports/ReportWriter.h"
#include "reports/reports/RunCosts.h"
#include "reports/costing/Billing.h"
#include "reports/costing/LookupService.h"
#include "shared/Database.h"
#include "shared/PbxModels.h"
#include "shared/PreparedStatement.h"
#include "shared/SiteTable.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace Reports {

namespace {

using Outcome = PresetReportResult::Outcome;

const QString ReportFileName = QStringLiteral("rpt.tmp");
// Progress is reported on row 1 and then on every 128th row after it (129, 257, and so on), which
// keeps the number of progress callbacks small.
constexpr qint64 ProgressEvery = 128;

// The result is taken by value, so the fields already set, such as csv, the run folder and the
// file path, survive into the failed result.
PresetReportResult failed(PresetReportResult result, Outcome outcome, const QString& error)
{
    result.outcome = outcome;
    result.error = error;
    return result;
}

// The group's members: the tblgroupmap rows of the first tblgroupnames row
// of that name.
std::optional<QStringList> groupMembers(const QString& connection, const QString& group, QString* error)
{
    PreparedStatement names(connection);
    // Ordering by ID makes the lowest ID win when several groups share a name.
    if (!names.run(QStringLiteral("SELECT ID FROM tblgroupnames WHERE Name = ? ORDER BY ID"), {group})) {
        *error = names.lastError();
        return std::nullopt;
    }
    QStringList members;
    const bool named = names.query().next();
    // next() returning false can mean no row or a failed read, so readFailed is checked before
    // treating the group as unknown.
    if (names.readFailed()) {
        *error = names.lastError();
        return std::nullopt;
    }
    // A group name with no row gives an empty member list, not an error.
    if (!named)
        return members;
    const QVariant id = names.query().value(0);
    PreparedStatement map(connection);
    if (!map.run(QStringLiteral("SELECT Extension FROM tblgroupmap WHERE GroupID = ?"), {id})) {
        *error = map.lastError();
        return std::nullopt;
    }
    while (map.query().next())
        members.append(map.query().value(0).toString());
    if (map.readFailed()) {
        *error = map.lastError();
        return std::nullopt;
    }
    return members;
}

} // namespace

QString PresetReportRun::progressText(qint64 row, qint64 count)
{
    return QStringLiteral("Processing Record %1 Of %2").arg(row).arg(count);
}

PresetReportResult PresetReportRun::run(const PresetReportRequest& request, const QString& connection,
                                        const Progress& progress)
{
    PresetReportResult result;
    result.csv = request.csv();
    // An empty definitionError falls back to a message that names the report.
    if (!request.definition)
        return failed(result, Outcome::NoDefinition,
                      request.definitionError.isEmpty()
                          ? QStringLiteral("The report definition of \"%1\" cannot be read.").arg(request.reportName)
                          : request.definitionError);
    const PresetDefinition& definition = *request.definition;
    const ReportDataFlags& flags = definition.flags;
    const FilterBoxes boxes = request.effectiveBoxes();
    const int providerMode = request.settings.providerMode();
    const ReportStyle style = ReportStyle::from(request.settings);
    const std::optional<SqlDialect> connectionDialect = Database::dialect(connection);
    // The connection's own dialect is used first; the server stored in the request applies only
    // when the connection's dialect cannot be determined.
    const SqlDialect dialect = connectionDialect.value_or(SqlDialect(request.server));

    QString error;
    const std::optional<QString> runFolder = WorkFolder::newRunFolder(&error);
    if (!runFolder)
        return failed(result, Outcome::FileFailed, error);
    result.runFolder = *runFolder;
    ReportFile file;
    if (!file.create(*runFolder, ReportFileName))
        return failed(result, Outcome::FileFailed, file.error());
    result.file = file.path();

    ReadSnapshot snapshot(connection, dialect.server());
    // Every return from here on closes the file first, because the file was created above.
    if (!snapshot.error().isEmpty()) {
        file.close();
        return failed(result, Outcome::QueryFailed, snapshot.error());
    }

    // The first site: the lowest ID.
    SiteTable siteTable(connection);
    const std::optional<QList<SiteRow>> sites = siteTable.readAll();
    if (!sites) {
        file.close();
        return failed(result, Outcome::QueryFailed, siteTable.lastError());
    }
    const std::optional<SiteRow> site = sites->isEmpty() ? std::nullopt : std::optional<SiteRow>(sites->first());

    const ShownColumns columns = shownColumns(ReportKind::Preset, flags, providerMode);
    const std::shared_ptr<const LookupService> lookups =
        LookupService::load(connection, lookupTablesOf(columns, providerMode), &error);
    if (!lookups) {
        file.close();
        return failed(result, Outcome::QueryFailed, error);
    }

    ReportPage page = ReportRunSteps::page(request.reportName, request.docsLocation);
    page.picturePath = subFolder(request.programFolder, QStringLiteral("Reports/Orvane.jpg"));
    page.site = site;

    const std::unique_ptr<ReportWriter> writer = ReportWriter::create(request.csv(), style, request.currency);
    file.writeLines(writer->head(page));
    // A cover page failure is kept in coverError and the report continues.
    if (!CoverPages::write(*runFolder, request.cover, page, style, &error))
        result.coverError = error;
    if (!definition.title.isEmpty()) {
        // The title names the account box when the definition filters by account and not by
        // extension, and the extension box otherwise. When that box is empty, it names the site
        // box, which is "ALL" by default.
        const QString box = definition.accountFilter && !definition.extensionFilter ? boxes.account : boxes.extension;
        file.writeLines(writer->title(definition.title, box.isEmpty() ? boxes.site : box));
    }
    const QStringList labels = labelsOf(columns);
    file.writeLines(writer->header(labels));

    QStringList members;
    if (PresetQuery::usesGroup(definition, boxes)) {
        const std::optional<QStringList> read = groupMembers(connection, boxes.group, &error);
        if (!read) {
            file.close();
            return failed(result, Outcome::QueryFailed, error);
        }
        members = *read;
    }
    // The first site's model, by its SwitchMapping in any letter case.
    const PbxModel* model = site ? PbxModels::byMapping(site->SwitchMapping, Qt::CaseInsensitive) : nullptr;
    const bool extensionInOrigNum = model && model->ExtensionInOrigNum;
    const PresetQuery query = PresetQuery::build(definition, boxes, extensionInOrigNum, dialect.server(), members);

    PreparedStatement count(connection);
    if (!count.run(query.countSql, query.binds) || !count.nextRow()) {
        file.close();
        return failed(result, Outcome::QueryFailed, count.lastError());
    }
    const qint64 found = count.query().value(0).toLongLong();
    // With no calls the run stops with NoData and no error. The file keeps only the head, title
    // and header, and no audit row is written.
    if (found == 0) {
        file.close();
        result.outcome = Outcome::NoData;
        return result;
    }
    // A non-zero top limits the rows read, for example top 10 with 500 found gives rowCount 10.
    const qint64 rowCount = definition.top != 0 ? definition.top : found;

    CallRows calls(connection, request.callFields);
    calls.readOnly(callFieldsRead(columns));
    if (!calls.open(query)) {
        file.close();
        return failed(result, Outcome::QueryFailed, calls.lastError());
    }

    // Stored costs are read beside the calls, in the same snapshot.
    const RunCosts::Read costSetting =
        request.costCompute ? request.costCompute : RunCosts::Read(&RunCosts::readSetting);
    const std::optional<SideConnection> side = RunCosts::sideConnection(flags.Cost, costSetting, connection, &snapshot);
    RunCosts costs = RunCosts::forRun(costSetting, side ? side->name() : connection, query.plain);
    // The stored-cost read starts only for reports that show costs; costs is still built so the
    // row builder's cost callbacks always have an object to call.
    if (flags.Cost && !costs.start(&error)) {
        file.close();
        return failed(result, Outcome::QueryFailed, error);
    }

    RowContext context;
    context.flags = flags;
    context.countsByNumber = definition.countsByNumber();
    context.providerMode = providerMode;
    context.areaPrefix = request.settings.showAreaCode() && site ? site->Area : QString();
    context.siteVoicemail = site ? site->VM : QString();
    if (site && flags.Area)
        context.siteAreaName = lookups->SiteAreaName(
            providerMode == 1 ? LookupTable::AreaProviders : LookupTable::CommProviders, site->Area);
    context.billing = billingUnit(BillingRule::PresetReport, request.settings.Billing);
    context.lookups = lookups;
    // These lambdas hold costs by reference. costs is a local declared before builder, so it stays
    // valid for as long as the builder is used here.
    context.costCompute = [&costs] { return costs.setting(); };
    context.storedCost = [&costs](QStringView id) { return costs.storedCost(id); };
    const RowBuilder builder(std::move(context));
    const RowFilters filters =
        RowFilters::from(boxes.startDate, boxes.endDate, boxes.timeFrom, boxes.timeTo, flags.Hours,
                         request.settings.TimeOpen, request.settings.TimeClosed);

    const QString repeat = writer->repeatHeader(labels);
    const int firstPage = writer->firstPageRows();
    const int nextPages = writer->pageRows();
    result.firstPageRows = firstPage;
    result.pageRows = nextPages;
    bool onFirstPage = true;
    int pageRows = 0;
    qint64 total = 0;
    result.rowsBegin = file.position();
    qint64 rowNumber = 1;
    ReportRow cells;
    // rowNumber advances for written rows and for rows the filters reject, so both count toward
    // rowCount. Rows the builder drops do not advance it. The loop also ends early when the calls
    // run out.
    while (rowNumber <= rowCount) {
        cells.clear(); // lets the next call's texts take the memory of this one's
        const CallFields* const read = calls.next();
        if (!read)
            break;
        const CallFields& call = *read;
        if (progress && (rowNumber % ProgressEvery == 1 || rowNumber == rowCount))
            progress(rowNumber, rowCount, progressText(rowNumber, rowCount));
        // rowRead is called for every call read, kept or not, so the stored-cost read keeps pace
        // with the call rows.
        if (flags.Cost && !costs.rowRead(&error)) {
            file.close();
            return failed(result, Outcome::QueryFailed, error);
        }
        if (!filters.keeps(call)) {
            ++rowNumber;
            continue;
        }
        qint64 pence = 0;
        if (!builder.build(call, &pence, cells))
            continue; // left out of the summary: does not count against the rows
        // A firstPage of 0 (CSV) never repeats the header. For example, with firstPage 40 and
        // nextPages 50, the header repeats before written rows 41, 91, 141 and so on.
        if (firstPage > 0) {
            if (onFirstPage && pageRows == firstPage) {
                file.writeLine(repeat);
                pageRows = 0;
                onFirstPage = false;
            } else if (!onFirstPage && pageRows == nextPages) {
                file.writeLine(repeat);
                pageRows = 0;
            }
        }
        file.writeRow(*writer, cells);
        ++pageRows;
        ++result.rows;
        total += pence;
        ++rowNumber;
    }
    // A final callback at rowCount reports 100% even when the loop stopped early because the calls
    // ran out or some rows were dropped.
    if (progress && rowCount > 0)
        progress(rowCount, rowCount, progressText(rowCount, rowCount));
    // A read error ends next() just as the end of the rows does, so it is only detected here,
    // after the loop.
    if (calls.failed()) {
        file.close();
        return failed(result, Outcome::QueryFailed, calls.lastError());
    }
    if (flags.Cost && !costs.allRead(&error)) {
        file.close();
        return failed(result, Outcome::QueryFailed, error);
    }
    // A top of the rows leaves the next pages read ahead: the read ends first.
    calls.close();
    snapshot.end();

    result.totalPence = total;
    result.totalText = LookupService::FormatPence(total);
    const ReportRunSteps::Ending ending =
        ReportRunSteps::finish(file, *writer, result.rows, flags.Cost ? std::optional(result.totalText) : std::nullopt,
                               connection, dialect.dbType(), request.user, request.reportName);
    result.rowsEnd = ending.rowsEnd;
    if (!ending.fileError.isEmpty())
        return failed(result, Outcome::FileFailed, ending.fileError);
    result.auditError = ending.auditError;
    return result;
}

DatabaseWork PresetReportRun::work(PresetReportRequest request)
{
    // The request is moved into the lambda, so the job owns its own copy. Failures inside run
    // still come back as a done JobResult carrying the PresetReportResult; only a connection the
    // job cannot open is reported as a job error.
    return [request = std::move(request)](JobContext& context, const QString& connection) {
        const PresetReportResult result =
            run(request, connection,
                [&context](qint64 done, qint64 total, const QString& text) { context.progress(done, total, text); });
        return JobResult::done(QVariant::fromValue(result));
    };
}

} // namespace Reports
