/*
 * Buffers call records, rejected lines and handled raw-row IDs, then writes them inside one
 * transaction: calls into tblphonedata, rejected lines into tblbaddata, and deletes of the handled
 * tblrawdata rows, whose count is checked. Inserts take one of three forms by server: PostgreSQL
 * arrays unnested into rows, a JSON array read by JSON_TABLE where the MySQL/MariaDB server has
 * it, or multi-row VALUES parts. Every failure goes through fail(), which records the error and
 * rolls everything back. Statements used again are kept prepared in member slots; one-off ones
 * live in local slots.
 */
#include "loaders/CallStore.h"

#include "shared/BulkRows.h"
#include "shared/Database.h"

#include <QElapsedTimer>

#include <array>

namespace Loaders {

namespace {

using BulkRows::ArrayText;
using BulkRows::JsonRows;
using BulkRows::jsonTableIn;

// Values a call record binds where each value is bound on its own; PostgreSQL
// and newer MySQL/MariaDB servers take a batch's rows in one statement.
constexpr int ValuesPerCall = 15;

// Raw-row IDs per delete statement: one bound value each.
constexpr int IdsPerDelete = 1000;

// Builds the placeholders of a multi-row VALUES clause: valueRows(2, 3) gives "(?,?,?),(?,?,?)".
QString valueRows(int rows, int valuesPerRow)
{
    const QString row = QLatin1Char('(') + QStringList(valuesPerRow, QStringLiteral("?")).join(QLatin1Char(','))
        + QLatin1Char(')');
    return QStringList(rows, row).join(QLatin1Char(','));
}

// True when the IDs rise by one from the first to the last.
bool isRun(const QList<qint64>& ids)
{
    // An empty or one-element list counts as a run; [5,6,7] is one, while [5,7] or the falling
    // [7,6,5] is not.
    for (qsizetype i = 1; i < ids.size(); ++i) {
        if (ids.at(i) != ids.at(i - 1) + 1)
            return false;
    }
    return true;
}

// A text as it is bound: an empty one as '' rather than NULL.
QVariant textValue(const QString& text)
{
    // Only a null QString is replaced, by an empty non-null one, so that it is not bound as NULL;
    // an empty non-null string passes unchanged.
    return text.isNull() ? QStringLiteral("") : text;
}

// Adds the time since the timer started to a total.
class StageTimer {
public:
    // The destructor adds the elapsed nanoseconds on every way out of the scope, early returns on
    // failure included.
    explicit StageTimer(qint64& total)
        : m_total(total) { m_timer.start(); }
    ~StageTimer() { m_total += m_timer.nsecsElapsed(); }

private:
    qint64& m_total;
    QElapsedTimer m_timer;
};

} // namespace

// m_rowsPerInsert is the dialect's row count for a VALUES insert of fifteen values a row; it sizes
// the parts of both calls and rejected lines.
CallStore::CallStore(const QString& connection, const SqlDialect& dialect)
    : m_connection(connection),
      m_dialect(dialect),
      m_rowsPerInsert(dialect.rowsPerValuesInsert(ValuesPerCall))
{
}

CallStore::~CallStore()
{
    // Rows written but never committed are dropped by rollback(), which ends the transaction by
    // resetting it.
    if (m_transaction)
        rollback();
}

void CallStore::addCall(const CallRecord& record)
{
    m_calls.append(record);
}

void CallStore::addRejected(const QString& text)
{
    m_rejected.append(text);
}

void CallStore::addHandled(qint64 rawId)
{
    m_handled.append(rawId);
}

// Returns false so callers can end with return fail(...); the code stays empty where none is
// given, as for a failed begin or commit.
bool CallStore::fail(const QString& error, const QString& code)
{
    m_error = error;
    m_errorCode = code;
    rollback();
    return false;
}

void CallStore::rollback()
{
    m_calls.clear();
    m_rejected.clear();
    m_handled.clear();
    // A statement may be left unusable by a failure: prepared afresh.
    m_callInsert.reset();
    m_rangeDelete.reset();
    // Resetting the transaction without a commit is what rolls the work back; the next write()
    // begins a new one.
    m_transaction.reset();
}

bool CallStore::run(PreparedStatement& statement, const QVariantList& values)
{
    if (statement.execute(values))
        return true;
    // A failed execute rolls back the whole transaction, with the statement's own error text and
    // code.
    return fail(statement.lastError(), statement.lastErrorCode());
}

PreparedStatement* CallStore::prepared(std::optional<PreparedStatement>& slot, const QString& sql)
{
    // Prepares only when the slot is empty; later calls reuse the statement whatever sql is
    // passed, so a member slot must only ever get one text. m_callInsert's text depends on the
    // server kind and the cached JSON answer, which do not change for a store.
    if (!slot) {
        slot.emplace(m_connection);
        if (!slot->prepare(sql)) {
            // The error is copied before reset() destroys the statement holding it; the empty slot
            // lets a later call prepare again.
            const QString error = slot->lastError();
            const QString code = slot->lastErrorCode();
            slot.reset();
            fail(error, code);
            return nullptr;
        }
    }
    return &*slot;
}

bool CallStore::begin()
{
    if (m_transaction)
        return true;
    m_transaction.emplace(m_connection);
    if (m_transaction->begin(nullptr))
        return true;
    // fail() resets m_transaction, so a failed begin leaves none open and the next call tries
    // afresh.
    return fail(QStringLiteral("A transaction cannot be started: %1")
                    .arg(Database::errorText(Database::connection(m_connection))));
}

bool CallStore::write()
{
    m_error.clear();
    m_errorCode.clear();
    // Nothing pending: no transaction is started, and error() is already cleared.
    if (pending() == 0)
        return true;
    if (!begin())
        return false;
    // Calls first, then rejected lines, then the deletes; a failed step has already rolled
    // everything back in fail(), so this only returns.
    if (!writeCalls() || !writeRejected() || !deleteHandled())
        return false;
    // Written rows are forgotten only after all three steps succeed, so the next write() does not
    // send them twice.
    m_calls.clear();
    m_rejected.clear();
    m_handled.clear();
    return true;
}

bool CallStore::commit()
{
    m_commitUnknown = false;
    if (!write())
        return false;
    // No transaction means nothing was ever written or begun, so there is nothing to commit.
    if (!m_transaction)
        return true;
    StageTimer timer(m_times.commit);
    QString why;
    switch (m_transaction->commit(&why)) {
    case Database::CommitOutcome::Committed:
        m_transaction.reset();
        return true;
    case Database::CommitOutcome::NotCommitted:
        break;
    case Database::CommitOutcome::Unknown:
        // The server may have committed; the flag lets the caller tell this from a plain failure,
        // though fail() still drops the local transaction.
        m_commitUnknown = true;
        break;
    }
    return fail(why);
}

bool CallStore::writeCalls()
{
    if (m_calls.isEmpty())
        return true;
    StageTimer timer(m_times.insert);
    // Column names come from callColumns(), quoted by the dialect; their order must match every
    // bind order below: seven texts, five flags, three texts.
    QStringList columns;
    for (const QString& column : callColumns())
        columns.append(m_dialect.name(column));
    const QString head = QStringLiteral("INSERT INTO tblphonedata (%1) ").arg(columns.join(QLatin1Char(',')));
    if (m_dialect.server() == SqlDialect::Server::PostgreSql)
        return writeCallArrays(head);
    if (m_dialect.server() == SqlDialect::Server::MySql && hasJsonTable())
        return writeCallJson(head);

    // With 100 rows per insert, 250 calls go as 100, 100 and 50: full parts reuse m_callInsert,
    // the short last part is prepared in shortPart and dropped with it.
    for (qsizetype first = 0; first < m_calls.size(); first += m_rowsPerInsert) {
        const qsizetype rows = qMin<qsizetype>(m_rowsPerInsert, m_calls.size() - first);
        std::optional<PreparedStatement> shortPart;
        const QString values = QStringLiteral("VALUES ");
        PreparedStatement* insert = rows == m_rowsPerInsert
            ? prepared(m_callInsert, head + values + valueRows(m_rowsPerInsert, ValuesPerCall))
            : prepared(shortPart, head + values + valueRows(int(rows), ValuesPerCall));
        if (!insert)
            return false;
        QVariantList binds;
        binds.reserve(rows * ValuesPerCall);
        for (qsizetype row = first; row < first + rows; ++row) {
            const CallRecord& r = m_calls.at(row);
            for (const QString* text : {&r.Date, &r.Time, &r.Duration, &r.Extension, &r.NumRings, &r.OrigNum,
                                        &r.DestNum})
                binds.append(textValue(*text));
            for (const qint16 flag : {r.Internal, r.Error, r.Supervision, r.Speedcall, r.Forward})
                binds.append(flag);
            for (const QString* text : {&r.Trunk, &r.Account, &r.Site})
                binds.append(textValue(*text));
        }
        if (!run(*insert, binds))
            return false;
    }
    return true;
}

// MariaDB from 10.6 and MySQL from 8.0 read a JSON array as rows.
bool CallStore::hasJsonTable()
{
    // Asked once per store: a failed version query caches false, so the store keeps to VALUES
    // parts from then on.
    if (!m_jsonTable) {
        PreparedStatement version(m_connection);
        m_jsonTable = version.run(QStringLiteral("SELECT VERSION()")) && version.nextRow()
            && jsonTableIn(version.query().value(0).toString());
    }
    return *m_jsonTable;
}

// MariaDB and MySQL take the whole batch in one statement of one bound
// value: the rows as a JSON array, read back as rows by JSON_TABLE.
bool CallStore::writeCallJson(const QString& head)
{
    QStringList columns;
    // Columns 7 to 11 are the five flags, read as SMALLINT; the rest are texts. Column 7, for one,
    // becomes c7 SMALLINT PATH '$[7]', the eighth element of a row's array.
    for (int column = 0; column < 15; ++column)
        columns.append(QStringLiteral("c%1 %2 PATH '$[%1]'")
                           .arg(column)
                           .arg(column >= 7 && column < 12 ? QStringLiteral("SMALLINT")
                                                           : QStringLiteral("VARCHAR(255) CHARACTER SET utf8mb4")));
    // SELECT * yields c0 to c14 in the insert's column order, so each call's JSON array must hold
    // its values in that order.
    PreparedStatement* insert = prepared(m_callInsert, head + QStringLiteral("SELECT * FROM JSON_TABLE(CONVERT(? USING utf8mb4), "
                                                                             "'$[*]' COLUMNS(%1)) AS calls")
                                                                  .arg(columns.join(QLatin1Char(','))));
    if (!insert)
        return false;
    JsonRows rows;
    for (const CallRecord& r : std::as_const(m_calls)) {
        rows.beginRow();
        for (const QString* text : {&r.Date, &r.Time, &r.Duration, &r.Extension, &r.NumRings, &r.OrigNum, &r.DestNum})
            rows.add(*text);
        for (const qint16 flag : {r.Internal, r.Error, r.Supervision, r.Speedcall, r.Forward})
            rows.add(flag);
        for (const QString* text : {&r.Trunk, &r.Account, &r.Site})
            rows.add(*text);
    }
    return run(*insert, {rows.text()});
}

// PostgreSQL takes the whole batch in one statement of fifteen bound values:
// each column's values as one array, unnested into rows. The arrays are
// unnested side by side in the select list, which streams the rows; unnest in
// FROM would first store each column's values in a table of its own.
bool CallStore::writeCallArrays(const QString& head)
{
    QStringList columns;
    for (int column = 0; column < 15; ++column)
        columns.append(column >= 7 && column < 12 ? QStringLiteral("unnest(CAST(? AS smallint[]))")
                                                  : QStringLiteral("unnest(CAST(? AS varchar[]))"));
    PreparedStatement* insert = prepared(m_callInsert, head + QStringLiteral("SELECT %1").arg(columns.join(QLatin1Char(','))));
    if (!insert)
        return false;
    // Array i holds column i of every call; the third call's Trunk, for instance, goes to
    // arrays[12] at position 2.
    std::array<ArrayText, 15> arrays;
    for (ArrayText& array : arrays)
        array.reserve(m_calls.size());
    for (const CallRecord& r : std::as_const(m_calls)) {
        int i = 0;
        for (const QString* text : {&r.Date, &r.Time, &r.Duration, &r.Extension, &r.NumRings, &r.OrigNum, &r.DestNum})
            arrays[i++].add(*text);
        for (const qint16 flag : {r.Internal, r.Error, r.Supervision, r.Speedcall, r.Forward})
            arrays[i++].add(flag);
        for (const QString* text : {&r.Trunk, &r.Account, &r.Site})
            arrays[i++].add(*text);
    }
    QVariantList binds;
    for (const ArrayText& array : arrays)
        binds.append(array.text());
    return run(*insert, binds);
}

bool CallStore::writeRejected()
{
    if (m_rejected.isEmpty())
        return true;
    StageTimer timer(m_times.insert);
    const QString head = QStringLiteral("INSERT INTO tblbaddata (%1) ").arg(m_dialect.name(QStringLiteral("Data")));
    // PostgreSQL and JSON_TABLE servers take all rejected lines in one statement, prepared anew in
    // a local slot on each write.
    if (m_dialect.server() == SqlDialect::Server::PostgreSql) {
        std::optional<PreparedStatement> statement;
        PreparedStatement* insert = prepared(statement, head + QStringLiteral("SELECT unnest(CAST(? AS text[]))"));
        if (!insert)
            return false;
        ArrayText array;
        for (const QString& text : std::as_const(m_rejected))
            array.add(text);
        return run(*insert, {array.text()});
    }
    if (m_dialect.server() == SqlDialect::Server::MySql && hasJsonTable()) {
        std::optional<PreparedStatement> statement;
        PreparedStatement* insert = prepared(statement, head + QStringLiteral("SELECT c0 FROM JSON_TABLE(CONVERT(? USING utf8mb4), "
                                                                              "'$[*]' COLUMNS(c0 LONGTEXT CHARACTER SET utf8mb4 "
                                                                              "PATH '$[0]')) AS rejects"));
        if (!insert)
            return false;
        JsonRows rows;
        for (const QString& text : std::as_const(m_rejected)) {
            rows.beginRow();
            rows.add(text);
        }
        return run(*insert, {rows.text()});
    }
    // Otherwise VALUES parts of one value a row, with the same row count per part as the calls.
    for (qsizetype first = 0; first < m_rejected.size(); first += m_rowsPerInsert) {
        const qsizetype rows = qMin<qsizetype>(m_rowsPerInsert, m_rejected.size() - first);
        std::optional<PreparedStatement> part;
        PreparedStatement* insert = prepared(part, head + QStringLiteral("VALUES ") + valueRows(int(rows), 1));
        if (!insert)
            return false;
        QVariantList binds;
        for (int i = 0; i < rows; ++i)
            binds.append(textValue(m_rejected.at(first + i)));
        if (!run(*insert, binds))
            return false;
    }
    return true;
}

// Each handled raw row must be deleted by this batch: a row that is gone
// already was taken by another run, and storing its call again would store
// it twice. The rows go by ID range when their IDs have no gap, else by lists.
bool CallStore::deleteHandled()
{
    StageTimer timer(m_times.remove);
    if (m_handled.isEmpty())
        return true;
    const QString id = m_dialect.name(QStringLiteral("ID"));
    qsizetype deleted = 0;
    if (isRun(m_handled)) {
        // IDs without a gap: every ID of the range is one of the batch's rows.
        PreparedStatement* remove =
            prepared(m_rangeDelete, QStringLiteral("DELETE FROM tblrawdata WHERE %1 >= ? AND %1 <= ?").arg(id));
        // Handled [10,11,12] deletes IDs 10 to 12 in one statement; if another run took 11, two
        // rows are deleted and the count check below fails.
        if (!remove || !run(*remove, {m_handled.first(), m_handled.last()}))
            return false;
        deleted = remove->rowsAffected();
    } else {
        // IDs with a gap go as IN lists of at most IdsPerDelete: 2500 IDs make parts of 1000, 1000
        // and 500, each prepared in its own local slot.
        for (qsizetype first = 0; first < m_handled.size(); first += IdsPerDelete) {
            const qsizetype count = qMin<qsizetype>(IdsPerDelete, m_handled.size() - first);
            std::optional<PreparedStatement> part;
            PreparedStatement* remove =
                prepared(part, QStringLiteral("DELETE FROM tblrawdata WHERE %1 IN (%2)").arg(id, QStringList(count, QStringLiteral("?")).join(QLatin1Char(','))));
            QVariantList binds;
            for (const qint64 rawId : m_handled.mid(first, count))
                binds.append(rawId);
            if (!remove || !run(*remove, binds))
                return false;
            deleted += remove->rowsAffected();
        }
    }
    // A count short of the handled rows fails the whole batch; fail() also rolls back the inserts
    // written earlier in the same transaction.
    if (deleted != m_handled.size())
        return fail(QStringLiteral("%1 raw rows were handled but %2 were deleted (another run may have taken them); "
                                   "nothing of the batch was stored")
                        .arg(m_handled.size())
                        .arg(deleted));
    return true;
}

} // namespace Loaders
