#include "loaders/processor/ParseLoop.h"

#include "loaders/CallStore.h"
#include "loaders/processor/CaptureTimes.h"
#include "platform/Clock.h"
#include "shared/Commit.h"
#include "shared/ConnectionClone.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/RowReader.h"
#include "shared/SqlDialect.h"
#include "shared/WorkAhead.h"

#include <QElapsedTimer>

namespace Processor {

RowResult handleRow(LineParser& parser, const RawRow& row, const SiteSettings& site)
{
    RowResult result;
    const QString line = LineRules::withoutLineEnd(row.Data);
    if (LineRules::isBlank(line))
        return result;

    const auto reject = [&result, &line](const QString& text) {
        result.kind = RowResult::Kind::Rejected;
        result.rejectedText = (text.isEmpty() ? line : text).left(RejectedTextLength);
        return result;
    };

    const QDateTime captured = row.Captured.isValid() ? row.Captured : Clock::now();
    ParsedLine parsed = parser.parse(line, captured, site);
    switch (parsed.kind) {
    case ParsedLine::Kind::Skipped:
        return result;
    case ParsedLine::Kind::Rejected:
        return reject(parsed.rejectedText);
    case ParsedLine::Kind::Call:
        break;
    }
    if (parsed.unansweredRule && LineRules::isUnanswered(parsed.fields)) {
        if (!site.lostCallsOn)
            return reject({});
        LineRules::fillUnansweredDefaults(parsed.fields);
    }
    result.record = toCallRecord(parsed.fields, row.SiteID, parsed.origNumFallback);
    if (!Loaders::fitsColumns(result.record))
        return reject({});
    result.kind = RowResult::Kind::Call;
    return result;
}

ParseLoop::ParseLoop(const QString& connection, LineParser& parser, const SiteSettings& site)
    : m_connection(connection), m_parser(parser), m_site(site)
{
}

bool ParseLoop::fail(const QString& error, const QString& code)
{
    m_error = error;
    m_errorCode = code;
    return false;
}

bool ParseLoop::fail(const QString& connection, const QString& what, const QString& error, const QString& code)
{
    const std::optional<QString> silent = Database::silenceText(connection, what);
    return fail(silent.value_or(error), code);
}

bool ParseLoop::run()
{
    const std::optional<SqlDialect> dialect = Database::dialect(m_connection);
    if (!dialect)
        return fail(QStringLiteral("The database connection is not open."));

    // The last row present now: rows the collector adds while this runs wait.
    // The read always returns a row, with no IDs when the site has none.
    Recordset last(m_connection);
    if (!last.openRow(QStringLiteral("SELECT MIN(ID) AS FirstID, MAX(ID) AS LastID FROM tblrawdata WHERE SiteID = ?"),
                      {m_site.site}))
        return fail(m_connection, QStringLiteral("the read of the first and last raw rows of site %1").arg(m_site.site),
                    last.lastError(), last.lastErrorCode());
    if (last.isNull(QStringLiteral("LastID")))
        return true;
    const qint64 firstId = last.value(QStringLiteral("FirstID")).toLongLong();
    const qint64 lastId = last.value(QStringLiteral("LastID")).toLongLong();

    // Every row read is the site's, so its SiteID is the site number. The
    // capture time comes as the server's text and its zone is worked out
    // once per stretch of the same offset.
    // A backlog of more than a batch is read on a connection of its own, so
    // that the server reads the next rows while it stores the batch before
    // them; a short run, or one whose second connection the server refuses,
    // reads on the run's own connection.
    const ConnectionClone reading(m_connection, QStringLiteral(" raw rows"), lastId - firstId >= m_batchRows);
    RowReader page(reading.name());
    const QString pageRead = QStringLiteral("a read of the raw rows of site %1").arg(m_site.site);
    QElapsedTimer timer;
    timer.start();
    if (!page.open({{QStringLiteral("ID"), QStringLiteral("Data"), QStringLiteral("Captured")},
                    QStringLiteral("tblrawdata"),
                    QStringLiteral("SiteID = ? AND ID <= ?"),
                    {m_site.site, lastId},
                    {QStringLiteral("ID")}}))
        return fail(reading.name(), pageRead, page.lastError());
    m_times.fetch += timer.nsecsElapsed();
    Loaders::CallStore store(m_connection, *dialect);
    // The next batches are read and cut on a worker while the one before
    // them is stored: the parser works without the database, and the reader
    // takes the connection's turn between the store's statements.
    struct CutBatch {
        QList<qint64> ids;
        QList<RowResult> results;
    };
    CaptureTimes captureTimes;
    WorkAhead<CutBatch> batches([this, &page, &captureTimes](CutBatch& batch) {
        while (batch.ids.size() < m_batchRows && page.next()) {
            const RawRow row{page.integer(0), page.string(1), m_site.site,
                             page.isNull(2) ? QDateTime() : captureTimes.fromText(page.text(2))};
            batch.ids.append(row.ID);
            batch.results.append(handleRow(m_parser, row, m_site));
        }
        return !batch.ids.isEmpty() && !page.failed();
    });
    for (;;) {
        timer.start();
        std::optional<CutBatch> batch = batches.take();
        m_times.fetch += timer.nsecsElapsed();
        if (!batch) {
            addStoreTimes(store.times());
            return !page.failed() || fail(reading.name(), pageRead, page.lastError());
        }

        timer.start();
        // Counted once the batch is committed.
        int calls = 0;
        int rejected = 0;
        int blanks = 0;
        for (qsizetype i = 0; i < batch->ids.size(); ++i) {
            const RowResult& result = batch->results.at(i);
            switch (result.kind) {
            case RowResult::Kind::Call:
                store.addCall(result.record);
                ++calls;
                break;
            case RowResult::Kind::Rejected:
                store.addRejected(result.rejectedText);
                ++rejected;
                break;
            case RowResult::Kind::Blank: ++blanks; break;
            }
            store.addHandled(batch->ids.at(i));
        }
        m_times.parse += timer.nsecsElapsed();

        if (!store.commit()) {
            addStoreTimes(store.times());
            // The batch's calls and its raw rows' removal are one
            // transaction: whatever it did not store stays to be read.
            const QString lines = QStringLiteral("a batch of %1 lines of site %2").arg(batch->ids.size()).arg(m_site.site);
            const QString next = QStringLiteral("The next run stores whatever was not stored, each call once.");
            if (store.commitOutcomeUnknown()) {
                if (const std::optional<QString> silent =
                        Database::silenceText(m_connection, QStringLiteral("the COMMIT of ") + lines))
                    return fail(*silent + QLatin1Char(' ') + next, store.errorCode());
                return fail(Database::unknownOutcomeText(QStringLiteral("A batch of %1 lines").arg(batch->ids.size()),
                                                         next, store.error()),
                            store.errorCode());
            }
            return fail(m_connection, QStringLiteral("the statements storing ") + lines, store.error(),
                        store.errorCode());
        }
        m_calls += calls;
        m_rejected += rejected;
        m_blanks += blanks;
    }
}

void ParseLoop::addStoreTimes(const Loaders::LoadTimes& times)
{
    m_times.insert += times.insert;
    m_times.remove += times.remove;
    m_times.commit += times.commit;
}

} // namespace Processor
