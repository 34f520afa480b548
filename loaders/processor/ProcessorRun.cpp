#include "loaders/processor/ProcessorRun.h"

#include "loaders/ServiceStartup.h"
#include "loaders/processor/ParseLoop.h"
#include "loaders/processor/ParserRegistry.h"
#include "platform/Ansi.h"
#include "platform/Clock.h"
#include "platform/RestrictedFile.h"
#include "shared/Database.h"
#include "shared/SiteTable.h"
#include "shared/TableAnalysis.h"

#include <QDir>
#include <QFile>

namespace Processor {

namespace {

const QString ConnectionName = QStringLiteral("Processor");

// Appends "date time text" and CR LF to a log file of the processor's folder.
void appendLine(const QString& folder, const QString& fileName, const QString& text)
{
    QFile file(QDir(folder).filePath(fileName));
    if (!RestrictedFile::open(file, QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QDateTime now = Clock::now();
    file.write(Ansi::fromUnicode(QStringLiteral("%1 %2 %3")
                                     .arg(Ansi::shortDate(now.date()), Ansi::timeText(now.time()), text))
               + "\r\n");
}

// The error log line: the description, four blanks and the error's number.
void logError(const QString& folder, const QString& description, const QString& number)
{
    appendLine(folder, ProcessorErrorLogName,
               description + QStringLiteral("    ") + (number.isEmpty() ? QStringLiteral("0") : number));
}

// The rows the sites' runs wrote: calls and rejected lines stored, raw rows deleted.
struct RunWrites {
    qint64 calls = 0;
    qint64 rejected = 0;
    qint64 rawRows = 0;
};

// Parses one site, adding what it wrote to writes; false (with its error
// logged) when its run failed.
bool parseSite(Loaders::ServiceStartup& startup, const ParserModel& model, const SiteSettings& site,
               RunWrites& writes)
{
    startup.log(model.logLine);
    const std::unique_ptr<LineParser> parser = model.make();
    QString error;
    if (!parser->beginSite(site, &error)) {
        logError(startup.folder(), QStringLiteral("Site %1: %2").arg(site.site, error), {});
        return false;
    }
    ParseLoop loop(site.connection, *parser, site);
    const bool parsed = loop.run();
    // Counted by the batches committed, whether or not a later one failed.
    writes.calls += loop.calls();
    writes.rejected += loop.rejected();
    writes.rawRows += loop.calls() + loop.rejected() + loop.blanks();
    if (!parsed) {
        logError(startup.folder(), QStringLiteral("Site %1: %2").arg(site.site, loop.error()), loop.errorCode());
        return false;
    }
    return true;
}

bool walkSites(Loaders::ServiceStartup& startup, const DatabaseSettings& settings)
{
    QString error;
    if (!Database::openConnection(settings, ConnectionName, &error)) {
        logError(startup.folder(), error.isEmpty() ? QStringLiteral("No database connection.") : error, {});
        return false;
    }
    SiteTable table(ConnectionName);
    const std::optional<QList<SiteRow>> sites = table.readAll();
    if (!sites) {
        logError(startup.folder(),
                 Database::silenceText(ConnectionName, QStringLiteral("the read of the sites")).value_or(table.lastError()),
                 table.lastErrorCode());
        return false;
    }
    bool allParsed = true;
    RunWrites writes;
    for (const SiteRow& row : *sites) {
        const ParserModel* model = ParserRegistry::find(row.SystemCode);
        const QString number = SiteTable::siteNumber(row.ID);
        // Raw rows carry a three-digit site number: a longer one has none.
        if (!model || number.size() > 3)
            continue;
        SiteSettings site;
        site.site = number;
        site.systemCode = model->systemCode;
        site.switchMapping = row.SwitchMapping;
        site.lostCallsOn = startup.lostCallsOn();
        site.connection = ConnectionName;
        if (!parseSite(startup, *model, site, writes)) {
            allParsed = false;
            // A server that did not answer in time is not asked for the other sites.
            if (Database::givenUp(ConnectionName))
                break;
        }
    }
    analyseWrittenTables(ConnectionName, {
                                             {QStringLiteral("tblphonedata"), writes.calls},
                                             {QStringLiteral("tblbaddata"), writes.rejected},
                                             {QStringLiteral("tblrawdata"), writes.rawRows},
                                         });
    return allParsed;
}

} // namespace

Loaders::RunResult runProcessor(Loaders::ServiceStartup& startup)
{
    DatabaseSettings settings = programDatabaseSettings();
    const QString connectionString = settings.connectionString();
    settings.timeouts = startup.timeouts();
    RunLock lock;
    bool parsed = false;
    switch (startup.takeRunLock(lock, connectionString)) {
    case RunLock::Result::Busy:
        return Loaders::RunResult::AlreadyRunning;
    case RunLock::Result::Failed:
        logError(startup.folder(), lock.error(), {});
        break;
    case RunLock::Result::Taken:
        parsed = walkSites(startup, settings);
        Database::closeConnection(ConnectionName);
        break;
    }
    if (parsed)
        return Loaders::RunResult::Done;
    appendLine(startup.folder(), ProcessorLogName, QStringLiteral("Error From Plugin: "));
    return Loaders::RunResult::Failed;
}

} // namespace Processor
