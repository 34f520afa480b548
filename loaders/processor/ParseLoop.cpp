#include "loaders/processor/ParseLoop.h"

#include "loaders/processor/CallStore.h"
#include "platform/Clock.h"
#include "shared/Database.h"
#include "shared/Recordset.h"
#include "shared/SqlDialect.h"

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
    if (!fitsColumns(result.record))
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

bool ParseLoop::run()
{
    const std::optional<SqlDialect> dialect = Database::dialect(m_connection);
    if (!dialect)
        return fail(QStringLiteral("The database connection is not open."));

    // The last row present now: rows the collector adds while this runs wait.
    Recordset last(m_connection);
    if (!last.open(QStringLiteral("SELECT MAX(ID) AS LastID FROM tblrawdata WHERE SiteID = ?"), {m_site.site}))
        return fail(last.lastError(), last.lastErrorCode());
    if (last.isNull(QStringLiteral("LastID")))
        return true;
    const qint64 lastId = last.value(QStringLiteral("LastID")).toLongLong();

    const QString pageSql = dialect->selectFirst(
        m_batchRows, QStringLiteral("ID, Data, SiteID, Captured FROM tblrawdata"
                                    " WHERE SiteID = ? AND ID > ? AND ID <= ? ORDER BY ID"));
    CallStore store(m_connection, *dialect);
    qint64 after = 0;
    for (;;) {
        Recordset page(m_connection);
        if (!page.open(pageSql, {m_site.site, after, lastId}))
            return fail(page.lastError(), page.lastErrorCode());
        if (page.eof())
            return true;
        int calls = 0;
        int rejected = 0;
        int blanks = 0;
        for (; !page.eof(); page.moveNext()) {
            RawRow row;
            row.ID = page.value(QStringLiteral("ID")).toLongLong();
            row.Data = page.field(QStringLiteral("Data"));
            row.SiteID = page.field(QStringLiteral("SiteID"));
            row.Captured = page.value(QStringLiteral("Captured")).toDateTime();
            const RowResult result = handleRow(m_parser, row, m_site);
            switch (result.kind) {
            case RowResult::Kind::Call: store.addCall(result.record); ++calls; break;
            case RowResult::Kind::Rejected: store.addRejected(result.rejectedText); ++rejected; break;
            case RowResult::Kind::Blank: ++blanks; break;
            }
            store.addHandled(row.ID);
            after = row.ID;
        }
        if (!store.commit())
            return fail(store.error(), store.errorCode());
        m_calls += calls;
        m_rejected += rejected;
        m_blanks += blanks;
    }
}
