#include "collector/RawStore.h"

#include "collector/StoreOutcome.h"
#include "collector/WallClock.h"

#include "platform/Clock.h"
#include "shared/Commit.h"
#include "shared/ConnectionTurn.h"
#include "shared/Database.h"
#include "shared/DebugLog.h"
#include "shared/Recordset.h"
#include "shared/SqlDialect.h"

#include <QSqlDatabase>
#include <QtGlobal>

#include <algorithm>
#include <utility>

namespace Collector {

namespace {

// Every store keeps its own connection name, so several stores (tests, a
// program with a second link) never share one.
QString nextConnectionName()
{
    static int count = 0;
    return QStringLiteral("RawStore%1").arg(++count);
}

// Every record gets its capture time before it is written, so that a record
// of a store whose outcome is unknown keeps the time it was sent with. The
// time is held in UTC (as the links take it): the same moment, which the
// spool and the store turn into their forms without a look at the time zone
// for each record.
QList<CapturedRecord> withCaptureTimes(const QList<CapturedRecord>& rows)
{
    QList<CapturedRecord> timed = rows;
    const QDateTime now = Clock::nowUtc();
    for (CapturedRecord& row : timed) {
        if (!row.captured.isValid())
            row.captured = now;
    }
    return timed;
}

QList<CapturedRecord> withOutcome(const QList<CapturedRecord>& rows, const std::optional<UnknownOutcome>& outcome)
{
    QList<CapturedRecord> marked = rows;
    for (CapturedRecord& row : marked)
        row.unknown = outcome;
    return marked;
}

// Rows that a store of unknown outcome sent again. Their earlier marks are
// settled (a replay follows a settle only once every session of its rows has
// ended), so the later session is the one to wait for; a row is stored when
// the token of any of the stores is there (one that an earlier store holds
// was not sent again).
QList<CapturedRecord> withLaterOutcome(const QList<CapturedRecord>& rows, const UnknownOutcome& outcome)
{
    QList<CapturedRecord> marked = rows;
    for (CapturedRecord& row : marked) {
        UnknownOutcome later = outcome;
        if (row.unknown) {
            later.tokens = row.unknown->tokens + outcome.tokens;
            later.afterId = row.unknown->afterId;
        }
        row.unknown = later;
    }
    return marked;
}

bool hasUnknownOutcome(const QList<CapturedRecord>& rows)
{
    return std::any_of(rows.begin(), rows.end(), [](const CapturedRecord& row) { return row.unknown.has_value(); });
}

} // namespace

RawStore::RawStore(const QString& collectorFolder, QObject* parent)
    : QObject(parent), m_connectionName(nextConnectionName()), m_inbox(collectorFolder), m_spool(collectorFolder)
{
    m_opener = [this](const QString& name, QString* error) {
        if (!m_connectionString.isEmpty())
            return Database::openConnection(m_connectionString,
                                            DatabaseSettings::Timeouts{m_connectTimeoutS, m_readWriteTimeoutS}, name,
                                            error);
        DatabaseSettings database = m_database;
        database.timeouts = DatabaseSettings::Timeouts{m_connectTimeoutS, m_readWriteTimeoutS};
        return Database::openConnection(database, name, error);
    };
    m_spooled = !m_spool.isEmpty();
    m_retry.setInterval(kFirstRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &RawStore::retry);
    if (m_spooled)
        m_retry.start();
}

RawStore::~RawStore()
{
    forgetDoneTokens();
    close();
}

void RawStore::setRetryWaits(int firstMs, int longestMs)
{
    m_firstRetryMs = firstMs;
    m_longestRetryMs = longestMs;
    m_retry.setInterval(firstMs);
}

void RawStore::setDatabase(const DatabaseSettings& database)
{
    m_database = database;
    m_connectionString.clear();
    close();
}

void RawStore::setConnectionString(const QString& connectionString)
{
    m_connectionString = connectionString;
    close();
}

void RawStore::setTimeouts(int connectSeconds, int readWriteSeconds)
{
    m_connectTimeoutS = connectSeconds;
    m_readWriteTimeoutS = readWriteSeconds;
    close();
}

void RawStore::close()
{
    Database::closeConnection(m_connectionName);
    m_open = false;
}

void RawStore::log(const QString& line)
{
    if (m_log)
        m_log->write(line);
}

bool RawStore::StoreChunk(const QList<CapturedRecord>& rows)
{
    if (rows.isEmpty())
        return true;
    const QList<CapturedRecord> timed = withCaptureTimes(rows);
    // Spooled rows go first: the new ones join them in the spool, written
    // before the database is tried.
    if (m_offline) {
        keep(timed, false);
        return false;
    }
    if (m_spooled) {
        keep(timed, false);
        return drain();
    }
    if (!m_collectToInbox) {
        if (const std::optional<bool> stored = storeKept(timed))
            return *stored;
    }
    // Not kept while they are stored: a store at most as large as a spool
    // segment, so that the records of a store of unknown outcome are
    // settled together.
    for (qsizetype first = 0; first < timed.size(); first += Spool::kRowsPerSegment) {
        const QList<CapturedRecord> part = timed.mid(first, Spool::kRowsPerSegment);
        QString error;
        const qsizetype written = write(part, &error);
        if (written == part.size())
            continue;
        logFailedStore(error);
        keep(withOutcome(part.mid(written), m_unknownOutcome) + timed.mid(first + part.size()), true);
        return false;
    }
    return true;
}

// Stores rows that are on disk first, in the spool as segments of their own
// (one unless they fill it), all written and synced before the first
// statement: a collector that ends while the store is under way (its
// connection opening, a statement's answer awaited) finds them at its next
// start. Each segment is a store of its own, marked with it before its
// INSERTs are sent, so that a store whose COMMIT the server took is settled,
// not stored again; a segment leaves the spool once its store is confirmed.
// On an open connection each segment is written marked with its own store,
// so none is written twice; one is marked again only where its connection
// changed before its store (none was open, or it was opened anew).
// Nothing when the spool cannot take the rows (they are then stored without
// it), false when they wait in the spool.
std::optional<bool> RawStore::storeKept(const QList<CapturedRecord>& rows)
{
    if (!m_spool.isEmpty())
        return std::nullopt;
    const bool open = m_open && Database::connection(m_connectionName).isOpen();
    QList<std::optional<UnknownOutcome>> stores;
    QList<CapturedRecord> marked;
    for (qsizetype at = 0; at < rows.size(); at += Spool::kRowsPerSegment) {
        std::optional<UnknownOutcome> store;
        if (open)
            store = UnknownOutcome{{StoreOutcome::newToken()}, m_session};
        marked += withOutcome(rows.mid(at, Spool::kRowsPerSegment), store);
        stores << store;
    }
    if (!m_spool.appendSegment(marked)) {
        log(QStringLiteral("Cannot keep the rows in the spool while they are stored: %1").arg(m_spool.errorString()));
        return std::nullopt;
    }
    for (const std::optional<UnknownOutcome>& store : stores) {
        if (store)
            m_unsentTokens += store->tokens.first();
    }
    noteSpoolRecovered();
    m_spooled = true;
    for (qsizetype at = 0; at < rows.size(); at += Spool::kRowsPerSegment) {
        const QList<CapturedRecord> part = rows.mid(at, Spool::kRowsPerSegment);
        const Kept kept = storeOldest(part, stores[at / Spool::kRowsPerSegment]);
        if (kept == Kept::Removed)
            continue;
        if (!m_retry.isActive())
            m_retry.start();
        return kept == Kept::Stored && at + part.size() == rows.size();
    }
    m_spooled = false;
    m_unsentTokens.clear();
    return true;
}

// Stores rows, the spool's oldest segment, as the store they were written
// marked with (marked) where that store's session is the open connection's;
// otherwise the segment is marked anew with a store of the open connection
// first. The segment leaves the spool once its store is confirmed.
RawStore::Kept RawStore::storeOldest(const QList<CapturedRecord>& rows, const std::optional<UnknownOutcome>& marked)
{
    QString error;
    if (!openDatabase(&error)) {
        m_offline = true;
        logFailedStore(error);
        return Kept::Spooled;
    }
    if (marked && marked->session == m_session) {
        m_nextToken = marked->tokens.first();
    } else if (!m_spool.replaceOldest(withOutcome(rows, nextStore(&error)))) {
        // Sent unmarked, a store whose COMMIT lands before the collector
        // ends would be stored again: the drain stores them instead.
        m_nextToken.reset();
        m_offline = true;
        log(QStringLiteral("Cannot mark the spooled rows: %1").arg(m_spool.errorString()));
        return Kept::Spooled;
    }
    if (write(rows, &error) < rows.size()) {
        logFailedStore(error);
        // Rolled back: unmarked, the rows need no server to settle them.
        if (!m_unknownOutcome)
            m_spool.replaceOldest(rows);
        return Kept::Spooled;
    }
    if (!m_spool.removeOldest(false)) {
        // Stored but still spooled: skipped while this process runs, settled after a restart.
        m_headStored = rows.size();
        log(QStringLiteral("Cannot remove stored rows from the spool: %1").arg(m_spool.errorString()));
        return Kept::Stored;
    }
    releaseSettledTokens();
    return Kept::Removed;
}

bool RawStore::storeNow(const CapturedRecord& row, QString* error)
{
    const QList<CapturedRecord> timed = withCaptureTimes({row});
    m_unknownOutcome.reset();
    if (writeToDatabase(timed, error) == 1)
        return true;
    if (!m_unknownOutcome)
        return false;
    if (!m_spool.append(withOutcome(timed, m_unknownOutcome).first())) {
        // The source keeps the row, and the server may hold it too.
        *error = QStringLiteral("The database did not confirm the row, and the spool cannot keep it for a check: "
                                "it may be stored twice. %1 %2")
                     .arg(*error, m_spool.errorString());
        return false;
    }
    logFailedStore(*error);
    noteSpoolRecovered();
    m_spooled = true;
    m_offline = true;
    if (!m_retry.isActive())
        m_retry.start();
    return true;
}

bool RawStore::drain()
{
    if (!m_spooled)
        return true;
    if (m_offline)
        return false;
    return drainNow();
}

void RawStore::retry()
{
    if (drainNow())
        return;
    // Each failed try waits twice as long for the next one.
    m_retry.setInterval(qMin(m_retry.interval() * 2, m_longestRetryMs));
}

// Stores the spool a segment at a time; a segment leaves the spool once all
// its rows are stored, so a restart stores none of them again.
bool RawStore::drainNow()
{
    m_waitingForSession = false;
    while (m_spooled) {
        const std::optional<QList<CapturedRecord>> rows = m_spool.oldest();
        for (const QString& aside : m_spool.takeSetAside())
            warn(aside);
        if (!rows) {
            log(QStringLiteral("Cannot read the spool: %1").arg(m_spool.errorString()));
            return false;
        }
        QList<CapturedRecord> pending = withoutUnsentMarks(rows->mid(m_headStored));
        if (m_headOutcome)
            pending = withLaterOutcome(pending, *m_headOutcome);
        bool rewritten = true; // the segment's rows from m_headStored on are the pending ones
        if (hasUnknownOutcome(pending)) {
            QString error;
            const std::optional<QList<CapturedRecord>> left = settle(pending, &error);
            if (!left) {
                m_offline = true;
                log(QStringLiteral("Spooled data not added yet: %1").arg(error));
                return false;
            }
            if (m_spool.replaceOldest(*left)) {
                m_headStored = 0;
                m_headOutcome.reset();
                releaseSettledTokens();
            } else {
                log(QStringLiteral("Cannot replace the spooled rows: %1").arg(m_spool.errorString()));
                // A full disk: the segment keeps its rows and marks, and a
                // later settle finds the same rows stored. The inbox, which
                // may take a part, needs the segment to hold what is left.
                if (m_collectToInbox)
                    return false;
                rewritten = false;
            }
            pending = *left;
        }
        if (!pending.isEmpty()) {
            pending = withCaptureTimes(pending);
            QString error;
            if (!m_collectToInbox) {
                // Marked before they are sent: should the collector stop while
                // the server has the COMMIT, the next start settles the rows
                // instead of storing them again.
                const std::optional<UnknownOutcome> sending = nextStore(&error);
                if (!sending) {
                    m_offline = true;
                    log(QStringLiteral("Spooled data not added yet: %1").arg(error));
                    return false;
                }
                if (m_spool.replaceOldest(withOutcome(pending, sending))) {
                    m_headStored = 0;
                    m_headOutcome.reset();
                    rewritten = true;
                    releaseSettledTokens();
                } else {
                    m_headOutcome = sending;
                }
            }
            const qsizetype written = write(pending, &error);
            m_headStored = rewritten || written < pending.size() ? m_headStored + written : rows->size();
            if (written < pending.size()) {
                if (m_unknownOutcome) {
                    // The server may have stored them: settled before they are
                    // stored again. Where the spool cannot be rewritten (a full
                    // disk), the mark is kept in memory.
                    if (m_spool.replaceOldest(withOutcome(pending, m_unknownOutcome))) {
                        m_headStored = 0;
                        m_headOutcome.reset();
                    } else {
                        m_headOutcome = m_unknownOutcome;
                        log(QStringLiteral("Cannot mark the spooled rows: %1").arg(m_spool.errorString()));
                    }
                } else if (written > 0 && m_spool.replaceOldest(pending.mid(written))) {
                    // Part of the segment went to the inbox: what is left replaces it.
                    m_headStored = 0;
                } else if (written == 0 && rewritten && !m_collectToInbox && m_spool.replaceOldest(pending)) {
                    // Rolled back: the rows lose the mark they were sent with,
                    // so they need no server to settle them (a collector
                    // switched to the inbox stores them there).
                    m_headStored = 0;
                }
                log(QStringLiteral("Spooled data not added yet: %1").arg(error));
                return false;
            }
        }
        if (!m_spool.removeOldest()) {
            // Stored but still spooled: skipped while this process runs.
            log(QStringLiteral("Cannot remove stored rows from the spool: %1").arg(m_spool.errorString()));
            return false;
        }
        m_headStored = 0;
        m_headOutcome.reset();
        releaseSettledTokens();
        m_spooled = !m_spool.isEmpty();
    }
    m_unsentTokens.clear();
    m_retry.stop();
    m_retry.setInterval(m_firstRetryMs);
    noteSpoolRecovered();
    return true;
}

// What a store on the open connection would be marked with, should its
// outcome be unknown: nothing when the server does not answer.
std::optional<UnknownOutcome> RawStore::nextStore(QString* error)
{
    if (!openDatabase(error))
        return std::nullopt;
    m_nextToken = StoreOutcome::newToken();
    return UnknownOutcome{{*m_nextToken}, m_session};
}

// The oldest segment was replaced or removed: the tokens of its stores
// counted done are named by no row now.
void RawStore::releaseSettledTokens()
{
    m_doneTokens += std::exchange(m_settledTokens, {});
}

// The next tokens of stores counted done to delete, at most a statement's.
// A segment marked with one may have been removed without a folder sync: the
// removal is made durable first, since a segment that came back after a
// power loss with its token gone would be stored again. None while it cannot be.
QStringList RawStore::tokensToForget()
{
    if (m_doneTokens.isEmpty())
        return {};
    if (!m_spool.makeRemovalsDurable()) {
        log(QStringLiteral("Tokens of stored rows kept for now: %1").arg(m_spool.errorString()));
        return {};
    }
    return m_doneTokens.mid(0, StoreOutcome::kTokensPerStatement);
}

void RawStore::forgetDoneTokens()
{
    if (!m_open || !Database::connection(m_connectionName).isOpen())
        return;
    QString error;
    while (!m_doneTokens.isEmpty()) {
        const QStringList some = tokensToForget();
        if (some.isEmpty())
            return;
        if (!StoreOutcome::forgetTokens(m_connectionName, some, &error)) {
            log(QStringLiteral("Tokens of stored rows not deleted: %1").arg(error));
            return;
        }
        m_doneTokens.remove(0, some.size());
    }
}

// Rows marked with a store of this process's that was never sent (a segment
// written marked with its store ahead of it, whose turn a failure ended)
// lose the mark: no server holds that store. After a restart the server is
// asked instead.
QList<CapturedRecord> RawStore::withoutUnsentMarks(const QList<CapturedRecord>& rows) const
{
    QList<CapturedRecord> left = rows;
    for (CapturedRecord& row : left) {
        if (row.unknown && row.unknown->afterId < 0 && !row.unknown->tokens.isEmpty()
            && std::all_of(row.unknown->tokens.begin(), row.unknown->tokens.end(),
                           [this](const QString& token) { return m_unsentTokens.contains(token); }))
            row.unknown.reset();
    }
    return left;
}

// The records of rows left to store: those of a store of unknown outcome that
// the server holds are left out, the others lose their mark. Nothing while
// the server cannot tell (not reached, or the store's session still runs).
std::optional<QList<CapturedRecord>> RawStore::settle(const QList<CapturedRecord>& rows, QString* error)
{
    if (!openDatabase(error))
        return std::nullopt;
    WallClock::readZone(); // once for the capture times of all the rows
    QList<bool> stored(rows.size(), false);
    QList<UnknownOutcome> settled;
    for (const CapturedRecord& row : rows) {
        if (!row.unknown || settled.contains(*row.unknown))
            continue;
        const UnknownOutcome outcome = *row.unknown;
        settled << outcome;
        switch (StoreOutcome::endSession(m_connectionName, outcome.session)) {
        case StoreOutcome::Session::Ended:
            break;
        case StoreOutcome::Session::Running:
            *error = QStringLiteral("The session of an earlier store still runs on the server.");
            m_waitingForSession = true;
            return std::nullopt;
        case StoreOutcome::Session::Unknown:
            *error = QStringLiteral("Cannot ask the server whether earlier rows were stored.");
            close();
            return std::nullopt;
        }
        QList<qsizetype> at;
        QList<CapturedRecord> ofStore;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i].unknown == outcome) {
                at << i;
                ofStore << rows[i];
            }
        }
        // The store's transaction wrote its token: there, all its rows are stored.
        const std::optional<bool> byToken = StoreOutcome::anyTokenStored(m_connectionName, outcome.tokens);
        const std::optional<QList<bool>> byRows = outcome.afterId < 0
            ? QList<bool>(ofStore.size(), false)
            : StoreOutcome::storedRows(m_connectionName, ofStore, outcome.afterId);
        if (!byToken || !byRows) {
            *error = QStringLiteral("Cannot ask the server whether earlier rows were stored.");
            close();
            return std::nullopt;
        }
        qsizetype found = 0;
        for (qsizetype j = 0; j < at.size(); ++j) {
            stored[at[j]] = *byToken || (*byRows)[j];
            found += stored[at[j]];
        }
        m_settledTokens += outcome.tokens;
        log(QStringLiteral("Rows of a store whose outcome was unknown: %1 stored, %2 to store again.")
                .arg(found)
                .arg(at.size() - found));
    }
    QList<CapturedRecord> left;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (stored[i])
            continue;
        left << rows[i];
        left.last().unknown.reset();
    }
    return left;
}

// Keeps rows in the spool: all in one write, synced once; should the spool
// not take them so (a full disk), a record at a time, as many as it takes.
void RawStore::keep(const QList<CapturedRecord>& rows, bool triedTarget)
{
    const bool together = rows.size() > 1 && m_spool.append(rows);
    if (together) {
        noteSpoolRecovered();
        m_spooled = true;
    }
    for (qsizetype i = 0; !together && i < rows.size(); ++i) {
        if (m_spool.append(rows[i])) {
            noteSpoolRecovered();
            m_spooled = true;
            continue;
        }
        // The spool cannot take it: the database gets one more try first.
        QList<CapturedRecord> rest = rows.mid(i);
        if (!triedTarget) {
            triedTarget = true;
            QString error;
            rest = rest.mid(write(rest, &error));
            if (rest.isEmpty())
                break;
            if (m_unknownOutcome)
                rest = withOutcome(rest, m_unknownOutcome);
        }
        // Rows of a store whose COMMIT got no answer may be on the server:
        // only the others are surely lost.
        const qsizetype unconfirmed = std::count_if(rest.begin(), rest.end(), [](const CapturedRecord& row) {
            return row.unknown.has_value();
        });
        noteSpoolFailure(rest.size() - unconfirmed, unconfirmed);
        for (const CapturedRecord& row : rest)
            log((row.unknown ? QStringLiteral("Data Unconfirmed! %1") : QStringLiteral("Data Lost! %1")).arg(row.data));
        break;
    }
    if (m_spooled && !m_retry.isActive())
        m_retry.start();
}

// A full disk (or any spool failure) is reported once per episode, in the
// debug log and on standard error; the episode ends when the spool takes a
// record again or is emptied.
void RawStore::noteSpoolFailure(qsizetype lost, qsizetype unconfirmed)
{
    m_lostInEpisode = m_spoolFailing ? m_lostInEpisode + lost : lost;
    m_unconfirmedInEpisode = m_spoolFailing ? m_unconfirmedInEpisode + unconfirmed : unconfirmed;
    if (m_spoolFailing)
        return;
    m_spoolFailing = true;
    const QString text = m_spool.diskFull()
        ? QStringLiteral("The disk of the spool is full: records the database cannot take now are lost. %1")
              .arg(m_spool.errorString())
        : QStringLiteral("The spool cannot be written: records the database cannot take now are lost. %1")
              .arg(m_spool.errorString());
    log(text);
    qCritical("orvane_collector: %s", qPrintable(text));
}

// A store that failed: its rows are handed to the spool next. Where its
// COMMIT got no answer, the server may hold them all the same.
void RawStore::logFailedStore(const QString& error)
{
    log((m_unknownOutcome ? QStringLiteral("Data Not Confirmed! %1 Kept to be checked.")
                          : QStringLiteral("Data Not Added! %1 Kept for a later try."))
            .arg(error));
}

void RawStore::noteSpoolRecovered()
{
    if (!m_spoolFailing)
        return;
    m_spoolFailing = false;
    QString text = QStringLiteral("The spool takes records again; %1 records were lost.").arg(m_lostInEpisode);
    if (m_unconfirmedInEpisode > 0)
        text += QStringLiteral(" %1 more records may have been stored: the database did not confirm them.")
                    .arg(m_unconfirmedInEpisode);
    warn(text);
}

// Told in the debug log and on standard error.
void RawStore::warn(const QString& line)
{
    log(line);
    qWarning("orvane_collector: %s", qPrintable(line));
}

qsizetype RawStore::write(const QList<CapturedRecord>& rows, QString* error)
{
    m_unknownOutcome.reset();
    const qsizetype written = m_collectToInbox ? writeToInbox(rows, error) : writeToDatabase(rows, error);
    m_offline = written < rows.size();
    return written;
}

// The rows go in one append, synced once: all of them are added, or none.
qsizetype RawStore::writeToInbox(const QList<CapturedRecord>& rows, QString* error)
{
    QStringList records;
    for (const CapturedRecord& row : rows)
        records << row.data;
    if (!m_inbox.append(records)) {
        *error = m_inbox.errorString();
        return 0;
    }
    for (qsizetype i = 0; i < rows.size(); ++i)
        log(QStringLiteral("Data Added!"));
    return rows.size();
}

bool RawStore::openDatabase(QString* error)
{
    if (m_open && Database::connection(m_connectionName).isOpen())
        return true;
    m_open = m_opener(m_connectionName, error);
    // The server's name for the session: a store that fails after its
    // COMMIT was sent is settled by it.
    std::optional<QString> session;
    if (m_open && !(session = StoreOutcome::sessionOf(m_connectionName))) {
        *error = QStringLiteral("The server does not name the session of the connection.");
        m_open = false;
    }
    if (!m_open) {
        Database::closeConnection(m_connectionName);
        return false;
    }
    m_session = *session;
    return true;
}

qsizetype RawStore::writeToDatabase(const QList<CapturedRecord>& rows, QString* error)
{
    const bool named = m_nextToken.has_value(); // spooled rows are marked with it
    const QString token = named ? *std::exchange(m_nextToken, std::nullopt) : StoreOutcome::newToken();
    m_unsentTokens.remove(token);
    if (!openDatabase(error))
        return 0;
    const std::optional<SqlDialect> dialect = Database::dialect(m_connectionName);
    if (!dialect) {
        *error = QStringLiteral("The database type is not recognised.");
        return 0;
    }
    const QString head = QStringLiteral("INSERT INTO tblrawdata (%1, %2, %3) VALUES ")
                             .arg(dialect->name(QStringLiteral("Data")), dialect->name(QStringLiteral("SiteID")),
                                  dialect->name(QStringLiteral("Captured")));
    // Tokens of stores counted done go with this store, once no segment
    // that names them can come back.
    const QStringList forgetting = tokensToForget();
    QSqlDatabase db = Database::connection(m_connectionName);
    // Even one row goes in a transaction: a server that stops answering
    // before the commit then adds nothing when it wakes, so the spooled copy
    // is the only one. One that stops answering after the COMMIT was sent
    // may still store the rows: the store's token, written in the same
    // transaction, and the session tell later whether it holds them.
    log(QStringLiteral("Getting Raw Data"));
    // Each call on the connection is one turn: one that gets no answer for
    // the read-write time-out is given up.
    const auto inTurn = [&db](const auto& call) {
        const ConnectionTurn turn(db.driver());
        return call();
    };
    QString tokenError;
    bool ok = inTurn([&] { return db.transaction(); })
        && StoreOutcome::writeToken(m_connectionName, token, &tokenError);
    Recordset rs(m_connectionName);
    WallClock::readZone(); // once for the capture times of all the rows
    for (qsizetype first = 0; ok && first < rows.size(); first += kRowsPerStatement) {
        QStringList groups;
        QVariantList binds;
        for (const CapturedRecord& row : rows.mid(first, kRowsPerStatement)) {
            const QString data = StoreOutcome::storedData(row.data);
            binds << data;
            // A link that gives no site number leaves SiteID to the database's default.
            if (row.siteId.isEmpty()) {
                groups << QStringLiteral("(?, DEFAULT, ?)");
            } else {
                groups << QStringLiteral("(?, ?, ?)");
                binds << row.siteId;
            }
            binds << StoreOutcome::storedTime(row.captured);
            log(QStringLiteral("Adding ") + data);
        }
        ok = rs.execute(head + groups.join(QStringLiteral(", ")), binds);
    }
    // The tokens go last: after the gap lock MariaDB's DELETE may take, this
    // transaction inserts no token, so two stores never wait for each other there.
    ok = ok && StoreOutcome::forgetTokens(m_connectionName, forgetting, &tokenError);
    if (!ok) {
        *error = !rs.lastError().isEmpty() ? rs.lastError()
            : !tokenError.isEmpty()        ? tokenError
                                           : Database::errorText(db);
        inTurn([&] { return db.rollback(); });
        // The connection may be gone with the server: open a new one next time.
        close();
        return 0;
    }
    // The driver may report a COMMIT that it never sent (Database::commit):
    // the store's token, read on the same connection, tells whether the
    // server holds the rows. It is only read: should the answer be lost, the
    // settling finds it.
    const Database::CommitOutcome outcome = Database::commit(m_connectionName, error, [&](QString* why) {
        return StoreOutcome::anyTokenStored(m_connectionName, {token}, why);
    });
    if (outcome != Database::CommitOutcome::Committed) {
        if (outcome == Database::CommitOutcome::Unknown)
            m_unknownOutcome = UnknownOutcome{{token}, m_session};
        inTurn([&] { return db.rollback(); });
        close();
        return 0;
    }
    m_doneTokens.remove(0, forgetting.size());
    // Deleted by a later store; a spooled store's once no spooled row names it.
    (named ? m_settledTokens : m_doneTokens) << token;
    log(QStringLiteral("Data Added!"));
    return rows.size();
}

} // namespace Collector
