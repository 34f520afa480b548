/*
 * Runs one scheduled report from start to end. RunScheduledReport checks the task file, builds the
 * request from it and from the settings, opens its own database connection and calls
 * ScheduledRun::run. run makes a fresh run folder and calls make to write the report there; only
 * when make leaves the outcome Delivered does it call deliver to file or mail the report. The run
 * folder is removed whatever happened. make finds and reads the definition, reads sites, lookups,
 * calls and stored costs under one snapshot, and writes the heading, the rows and the total line.
 * A report that cannot go out is passed to unsent, which keeps it in the Unsent folder.
 */
#include "reports/scheduled/ScheduledRun.h"

#include "platform/Ansi.h"
#include "platform/Clock.h"
#include "reports/common/BusinessHours.h"
#include "reports/common/ProgramValues.h"
#include "reports/common/ReadSnapshot.h"
#include "reports/common/WorkFolder.h"
#include "reports/costing/Billing.h"
#include "reports/reports/CallRows.h"
#include "reports/reports/PresetReportRequest.h"
#include "reports/reports/ReportFile.h"
#include "reports/reports/ReportWriter.h"
#include "reports/reports/RunCosts.h"
#include "reports/reports/SideConnection.h"
#include "reports/scheduled/ReportDelivery.h"
#include "reports/scheduled/ScheduledRows.h"
#include "reports/scheduled/ScheduledTask.h"
#include "shared/Database.h"
#include "shared/Modini.h"
#include "shared/PreparedStatement.h"
#include "shared/SiteTable.h"
#include "shared/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>

#include <utility>

namespace Reports {

namespace {

using Outcome = ScheduledRunResult::Outcome;

// The working name of the report in the run folder; a mailed report is renamed before sending.
const QString ReportFileName = QStringLiteral("rpt.tmp");
const QString Currency = QStringLiteral("\u00A3");
// RunScheduledReport opens this connection and closes it around each run.
const QString ConnectionName = QStringLiteral("ScheduledRun");

ScheduledRunResult ended(Outcome outcome, const QString& error = {})
{
    ScheduledRunResult result;
    result.outcome = outcome;
    result.error = error;
    return result;
}

// The report made in the run folder, ready to go out.
struct Made {
    ScheduledRunResult result; // NoData, or a failure; Delivered while the report is ready
    QString file;
    QString recipient; // the first site's Email
};

Made make(const ScheduledRunRequest& request, const QString& connection, const QString& runFolder)
{
    Made made;
    QString error;
    const std::optional<QString> definitionPath =
        ScheduledRun::definitionFile(request.programFolder, request.report, &error);
    if (!definitionPath) {
        made.result = ended(Outcome::NoDefinition, error);
        return made;
    }
    // The task's report text gives the name when reportOf yields one; otherwise the definition's
    // file name without its extension is used.
    const QString reportName =
        ScheduledTasks::reportOf(request.report).value_or(QFileInfo(*definitionPath).completeBaseName());
    const std::optional<PresetDefinition> definition = PresetDefinition::readFile(*definitionPath, reportName, &error);
    if (!definition) {
        made.result = ended(Outcome::NoDefinition, error);
        return made;
    }
    // An empty Site would select no call at all: the task is refused instead.
    if (ScheduledQuery::filterOf(*definition) == ScheduledQuery::Filter::Site
        && request.filters.site.trimmed().isEmpty()) {
        made.result = ended(Outcome::NoSite, ScheduledRun::NoSiteMessage);
        return made;
    }
    const ReportDataFlags& flags = definition->flags;
    ReportSettings settings;
    settings.Providers = request.Providers;
    const int providersMode = settings.providerMode();
    // A connection with no known dialect is treated as MySQL.
    const SqlDialect dialect = Database::dialect(connection).value_or(SqlDialect(SqlDialect::Server::MySql));

    ReportFile file;
    if (!file.create(runFolder, ReportFileName)) {
        made.result = ended(Outcome::FileFailed, file.error());
        return made;
    }
    made.file = file.path();
    // Every later failure goes through here, so the file is closed before the outcome is set.
    const auto failed = [&](Outcome outcome, const QString& why) {
        file.close();
        made.result = ended(outcome, why);
        return made;
    };

    // The sites, lookups, calls and stored costs are read in one snapshot,
    // so a Compute Costs or a load that ends meanwhile reaches no part of it.
    const ReadSnapshot snapshot(connection, dialect.server());
    if (!snapshot.error().isEmpty())
        return failed(Outcome::DatabaseFailed, snapshot.error());

    // The first site: the lowest ID.
    SiteTable siteTable(connection);
    const std::optional<QList<SiteRow>> sites = siteTable.readAll();
    if (!sites)
        return failed(Outcome::DatabaseFailed, siteTable.lastError());
    // An empty site table leaves no recipient, voicemail or home provider, but the report still
    // runs; a mailed report is then refused by mailReport.
    const std::optional<SiteRow> site = sites->isEmpty() ? std::nullopt : std::optional<SiteRow>(sites->first());
    made.recipient = site ? site->Email : QString();

    const ShownColumns columns = shownColumns(ReportKind::Scheduled, flags, providersMode);
    const std::shared_ptr<const LookupService> lookups =
        LookupService::load(connection, lookupTablesOf(columns, providersMode), &error);
    if (!lookups)
        return failed(Outcome::DatabaseFailed, error);

    const QDateTime now = Clock::now();
    file.writeLines({QStringLiteral("Orvane Reports - ") + ScheduledRun::ReportTitle,
                     QStringLiteral("Generated On: ") + Ansi::shortDate(now.date()) + QStringLiteral(" At ")
                         + Ansi::timeText(now.time()).left(5),
                     QStringLiteral("Created By Orvane Reports V") + ReportsVersion, QString()});
    if (!definition->title.isEmpty())
        file.writeLine(scheduledTitle(*definition, request.filters.account, request.filters.extension));
    const std::unique_ptr<ReportWriter> writer = ReportWriter::create(true, ReportStyle(), Currency);
    file.writeLines(writer->header(labelsOf(columns)));

    const ScheduledQuery query = ScheduledQuery::build(*definition, request.filters, dialect.server());
    CallRows calls(connection, request.callFields);
    calls.readOnly(callFieldsRead(columns));
    if (!calls.open(query))
        return failed(Outcome::DatabaseFailed, QStringLiteral("The report query was refused: ") + calls.lastError());
    // The first call is read here to tell an empty result from a report. No call and no failure
    // end in NoData, and nothing is delivered.
    const CallFields* firstCall = calls.next();
    if (!firstCall) {
        if (calls.failed())
            return failed(Outcome::DatabaseFailed, calls.lastError());
        file.close();
        made.result = ended(Outcome::NoData);
        return made;
    }

    // Stored costs are read beside the calls, in the same snapshot.
    const RunCosts::Read costSetting =
        request.costCompute ? request.costCompute : RunCosts::Read(&RunCosts::readSetting);
    // When RunCosts gives a side connection, stored costs are read there within the snapshot;
    // otherwise they are read on the main connection.
    const std::optional<SideConnection> side = RunCosts::sideConnection(flags.Cost, costSetting, connection, &snapshot);
    RunCosts costs = RunCosts::forRun(costSetting, side ? side->name() : connection, query.plain);
    // The stored-cost reading starts only when the Cost column is on.
    if (flags.Cost && !costs.start(&error))
        return failed(Outcome::DatabaseFailed, error);

    ScheduledRowContext context;
    context.flags = flags;
    context.countsByNumber = ScheduledQuery::countsByNumber(*definition);
    context.providersMode = providersMode;
    context.siteVoicemail = site ? site->VM : QString();
    if (site && flags.Area)
        context.homeProvider = lookups->providerByCode(
            providersMode == 1 ? LookupTable::AreaProviders : LookupTable::CommProviders, site->Area);
    context.billing = billingUnit(BillingRule::ScheduledReport, request.Billing);
    context.lookups = lookups;
    // Both lambdas hold costs by reference; the builder that carries them is used only inside
    // make, while costs is alive.
    context.costCompute = [&costs] { return costs.setting(); };
    context.storedCost = [&costs](QStringView id) { return costs.storedCost(id); };
    // next() can only signal failure by returning null, so a stored-cost failure in the loop is
    // recorded here and checked after it.
    QString costError;
    const ScheduledRowBuilder builder(std::move(context));
    const RowFilters filters =
        scheduledFilters(request.timeFrom, request.timeTo, flags.Hours, request.TimeOpen, request.TimeClosed);

    const RowTally tally = writeRows(
        builder, filters, definition->top,
        [&]() -> const CallFields* {
            if (firstCall) // read already
                return std::exchange(firstCall, nullptr);
            // The cost reader moves on before each later call. A failure ends the loop like the
            // end of the data, and costError tells the two apart afterwards.
            if (flags.Cost && !costs.rowRead(&costError))
                return nullptr;
            return calls.next();
        },
        [&](const ReportRow& cells) { file.writeRow(*writer, cells); });
    // A null from next() can also mean a read error; failed() separates that from the true end of
    // the data.
    if (calls.failed())
        return failed(Outcome::DatabaseFailed, calls.lastError());
    // An error from the loop wins; without one, allRead gets the last word on the stored costs.
    if (!costError.isEmpty() || (flags.Cost && !costs.allRead(&costError)))
        return failed(Outcome::DatabaseFailed, costError);

    made.result.rows = tally.rows;
    made.result.totalPence = tally.pence;
    QString totalLine = QStringLiteral("Total Number Of Records: ") + QString::number(tally.rows);
    if (flags.Cost)
        totalLine += QStringLiteral("  |  Total Cost ") + Currency + FormatTotalCost(tally.pence);
    file.writeLines({QString(), totalLine});
    // A failure at close, when buffered lines are written, still counts as a file failure.
    if (!file.close())
        return failed(Outcome::FileFailed, file.error());
    return made;
}

// Keeps a report that could not go out, and says why.
ScheduledRunResult unsent(ScheduledRunResult result, const QString& file, const QDate& day, const QString& why)
{
    result.outcome = Outcome::Unsent;
    QString error;
    // keptAt is set only when the report was kept; the error text gives the kept path, or the
    // reason it could not be kept.
    if (const std::optional<QString> kept = ReportDelivery::keepUnsent(file, day, &error)) {
        result.keptAt = *kept;
        result.error = why + QStringLiteral(" The report is kept as ") + *kept + QLatin1Char('.');
    } else {
        result.error = why + QStringLiteral(" The report could not be kept either: ") + error;
    }
    return result;
}

ScheduledRunResult deliver(const ScheduledRunRequest& request, const Made& made, const QDate& day)
{
    ScheduledRunResult result = made.result;
    QString error;
    // Any output other than exactly "File" is mailed.
    if (request.output == QLatin1String("File")) {
        const QString folder = ReportDelivery::outputFolder(request.outputLocation);
        // A location of "/" stays "/"; a blank location goes to Unsent.
        if (folder.trimmed().isEmpty())
            return unsent(result, made.file, day, QStringLiteral("The task names no output folder."));
        if (!QFileInfo(folder).isDir())
            return unsent(result, made.file, day, QStringLiteral("The output folder %1 does not exist.").arg(folder));
        const std::optional<QString> filed = ReportDelivery::fileInto(folder, made.file, day, &error);
        if (!filed)
            return unsent(result, made.file, day, error);
        result.deliveredTo = *filed;
        return result;
    }
    // The attachment carries the day's name, in the private run folder.
    const QString attachment = QFileInfo(made.file).dir().filePath(ReportDelivery::fileName(day, 1));
    if (!QFile::rename(made.file, attachment))
        return unsent(result, made.file, day, QStringLiteral("The report cannot be named for mailing."));
    if (!ReportDelivery::mailReport(attachment, made.recipient, day, &error))
        return unsent(result, attachment, day, error);
    result.deliveredTo = made.recipient;
    return result;
}

} // namespace

ScheduledRunRequest ScheduledRunRequest::take(const QString& report, const QString& output,
                                              const QString& outputLocation, const QString& taskPath)
{
    // Filter and time values come from the task file's ScheduledTasks::Section; providers, billing
    // and business hours come from the settings.
    const auto taskValue = [&taskPath](const char* key) {
        return ReadIni(ScheduledTasks::Section, QLatin1String(key), taskPath);
    };
    ScheduledRunRequest request;
    request.report = report;
    request.output = output;
    request.outputLocation = outputLocation;
    request.filters.account = taskValue("Account");
    request.filters.extension = taskValue("Extension");
    request.filters.site = taskValue("Site");
    request.timeFrom = taskValue("TimeS");
    request.timeTo = taskValue("TimeF");
    request.Providers = Settings::text(Setting::Providers);
    request.Billing = Settings::text(Setting::Billing);
    request.TimeOpen = BusinessHours::open();
    request.TimeClosed = BusinessHours::closed();
    request.programFolder = Reports::programFolder();
    return request;
}

std::optional<QString> ScheduledRun::definitionFile(const QString& programFolder, const QString& report,
                                                    QString* error)
{
    // Backslashes become slashes, so "Standard\\X.ovt" and "Standard/X.ovt" are the same. There
    // must be exactly two parts, the first "Standard" and the second a plain name; "Standard/../X"
    // has three parts and is refused.
    QString relative = report;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = relative.split(QLatin1Char('/'));
    const auto refuse = [&] {
        *error = QStringLiteral("The task's report \"%1\" does not name a report definition in Reports/Standard.")
                     .arg(report);
        return std::nullopt;
    };
    if (parts.size() != 2 || parts.at(0) != QLatin1String("Standard") || parts.at(1).isEmpty()
        || parts.at(1) == QLatin1String(".") || parts.at(1) == QLatin1String(".."))
        return refuse();
    const QString standard = subFolder(programFolder, QStringLiteral("Reports/Standard"));
    const QString path = QDir(standard).filePath(parts.at(1));
    const QFileInfo info(path);
    // Existence is tested first, so a missing file gets its own message rather than the refusal.
    if (!info.exists()) {
        *error = QStringLiteral("The report definition %1 cannot be found.").arg(path);
        return std::nullopt;
    }
    // A link may not lead out of the folder.
    const QString folder = QFileInfo(standard).canonicalFilePath();
    // Canonical paths resolve links, so a name whose real parent is not the canonical Standard
    // folder is refused. So are a directory, and any name when Standard itself cannot be resolved.
    if (folder.isEmpty() || QFileInfo(info.canonicalFilePath()).path() != folder || !info.isFile())
        return refuse();
    return path;
}

ScheduledRunResult ScheduledRun::run(const ScheduledRunRequest& request, const QString& connectionName,
                                     const QDate& day)
{
    QString error;
    // Each run gets its own folder, so concurrent runs never share rpt.tmp.
    const std::optional<QString> runFolder = WorkFolder::newRunFolder(&error);
    if (!runFolder)
        return ended(Outcome::FileFailed, error);
    const Made made = make(request, connectionName, *runFolder);
    ScheduledRunResult result = made.result;
    // Delivery is tried only for a report that make finished.
    if (result.outcome == Outcome::Delivered)
        result = deliver(request, made, day);
    // Removes the working report or the renamed attachment; copies filed or kept in other folders
    // stay.
    QDir(*runFolder).removeRecursively();
    return result;
}

ScheduledRunResult RunScheduledReport(const QString& report, const QString& user, const QString& output,
                                      const QString& outputLocation, const QString& taskPath)
{
    Q_UNUSED(user);
    const QFileInfo task(taskPath);
    // Checked before the database is opened, so an unreadable task costs no connection.
    if (!task.isFile() || !task.isReadable())
        return ended(Outcome::NoTask, QStringLiteral("The task file %1 cannot be read.").arg(taskPath));
    const ScheduledRunRequest request = ScheduledRunRequest::take(report, output, outputLocation, taskPath);
    QString error;
    if (!Database::openConnection(jobDatabaseSettings(), ConnectionName, &error)) {
        // The connection is closed even after a failed open, so every return after the open leaves
        // the name closed.
        Database::closeConnection(ConnectionName);
        return ended(Outcome::DatabaseFailed, error);
    }
    // The clock's date at the start fixes the day for the file names and the mail subject, even if
    // the run crosses midnight.
    const ScheduledRunResult result = ScheduledRun::run(request, ConnectionName, Clock::now().date());
    Database::closeConnection(ConnectionName);
    return result;
}

} // namespace Reports
