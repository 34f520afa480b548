#include "collector/RawStore.h"

#include "platform/Clock.h"
#include "shared/ConnectionString.h"
#include "shared/Database.h"
#include "shared/DebugLog.h"
#include "shared/Recordset.h"
#include "shared/SqlDialect.h"

#include <QSqlDatabase>
#include <QtGlobal>

namespace Collector {

namespace {

// Every store keeps its own connection name, so several stores (tests, a
// program with a second link) never share one.
QString nextConnectionName()
{
    static int count = 0;
    return QStringLiteral("RawStore%1").arg(++count);
}

// Data as it is stored. A NUL only ever ends a record (the framer cuts
// records there) and cannot be stored in a PostgreSQL text, so it is left
// out on every server alike.
QString storedData(const QString& data)
{
    QString text = data;
    text.remove(QChar(u'\0'));
    return text;
}

// The capture time in whole seconds: the servers' datetime columns would
// otherwise round a fraction up to a later second.
QDateTime storedTime(const QDateTime& captured)
{
    const QDateTime t = captured.isValid() ? captured : Clock::now();
    return QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch());
}

} // namespace

RawStore::RawStore(const QString& collectorFolder, QObject* parent)
    : QObject(parent)
    , m_connectionName(nextConnectionName())
    , m_inbox(collectorFolder)
    , m_spool(collectorFolder)
{
    m_opener = [this](const QString& name, QString* error) {
        if (!m_connectionString.isEmpty()) {
            const QString withTimeouts =
                ConnectionString::withTimeouts(m_connectionString, m_connectTimeoutS, m_readWriteTimeoutS);
            return Database::openConnection(withTimeouts, name, error);
        }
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
    close();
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
    if (m_offline) {
        keep(rows, false);
        return false;
    }
    if (m_spooled && !drain()) {
        keep(rows, m_offline);
        return false;
    }
    QString error;
    const qsizetype written = write(rows, &error);
    if (written == rows.size())
        return true;
    log(QStringLiteral("Data Not Added! %1 Kept for a later try.").arg(error));
    keep(rows.mid(written), true);
    return false;
}

bool RawStore::storeNow(const CapturedRecord& row, QString* error)
{
    return writeToDatabase({row}, error) == 1;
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
    m_retry.setInterval(qMin(m_retry.interval() * 2, kRetryIntervalMs));
}

// Stores the spool a segment at a time; a segment leaves the spool once all
// its rows are stored, so a restart stores none of them again.
bool RawStore::drainNow()
{
    while (m_spooled) {
        const std::optional<QList<CapturedRecord>> rows = m_spool.oldest();
        if (!rows) {
            log(QStringLiteral("Cannot read the spool: %1").arg(m_spool.errorString()));
            return false;
        }
        const QList<CapturedRecord> pending = rows->mid(m_headStored);
        if (!pending.isEmpty()) {
            QString error;
            const qsizetype written = write(pending, &error);
            m_headStored += written;
            if (written < pending.size()) {
                // Part of the segment went to the inbox: what is left replaces it.
                if (written > 0 && m_spool.replaceOldest(pending.mid(written)))
                    m_headStored = 0;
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
        m_spooled = !m_spool.isEmpty();
    }
    m_retry.stop();
    m_retry.setInterval(kFirstRetryMs);
    noteSpoolRecovered();
    return true;
}

void RawStore::keep(const QList<CapturedRecord>& rows, bool triedTarget)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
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
        }
        noteSpoolFailure(rest.size());
        for (const CapturedRecord& row : rest)
            log(QStringLiteral("Data Lost! %1").arg(row.data));
        break;
    }
    if (m_spooled && !m_retry.isActive())
        m_retry.start();
}

// A full disk (or any spool failure) is reported once per episode, in the
// debug log and on standard error; the episode ends when the spool takes a
// record again or is emptied.
void RawStore::noteSpoolFailure(qsizetype lost)
{
    m_lostInEpisode = m_spoolFailing ? m_lostInEpisode + lost : lost;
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

void RawStore::noteSpoolRecovered()
{
    if (!m_spoolFailing)
        return;
    m_spoolFailing = false;
    const QString text = QStringLiteral("The spool takes records again; %1 records were lost.").arg(m_lostInEpisode);
    log(text);
    qWarning("orvane_collector: %s", qPrintable(text));
}

qsizetype RawStore::write(const QList<CapturedRecord>& rows, QString* error)
{
    const qsizetype written = m_collectToInbox ? writeToInbox(rows, error) : writeToDatabase(rows, error);
    m_offline = written < rows.size();
    return written;
}

qsizetype RawStore::writeToInbox(const QList<CapturedRecord>& rows, QString* error)
{
    qsizetype written = 0;
    for (const CapturedRecord& row : rows) {
        if (!m_inbox.append(row.data)) {
            *error = m_inbox.errorString();
            return written;
        }
        ++written;
        log(QStringLiteral("Data Added!"));
    }
    return written;
}

bool RawStore::openDatabase(QString* error)
{
    if (m_open && Database::connection(m_connectionName).isOpen())
        return true;
    m_open = m_opener(m_connectionName, error);
    if (!m_open)
        Database::closeConnection(m_connectionName);
    return m_open;
}

qsizetype RawStore::writeToDatabase(const QList<CapturedRecord>& rows, QString* error)
{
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
    QSqlDatabase db = Database::connection(m_connectionName);
    // Even one row goes in a transaction: a server that stops answering
    // before the commit then adds nothing when it wakes, so the spooled copy
    // is the only one.
    log(QStringLiteral("Getting Raw Data"));
    bool ok = db.transaction();
    Recordset rs(m_connectionName);
    for (qsizetype first = 0; ok && first < rows.size(); first += kRowsPerStatement) {
        QStringList groups;
        QVariantList binds;
        for (const CapturedRecord& row : rows.mid(first, kRowsPerStatement)) {
            const QString data = storedData(row.data);
            binds << data;
            // A link that gives no site number leaves SiteID to the database's default.
            if (row.siteId.isEmpty()) {
                groups << QStringLiteral("(?, DEFAULT, ?)");
            } else {
                groups << QStringLiteral("(?, ?, ?)");
                binds << row.siteId;
            }
            binds << storedTime(row.captured);
            log(QStringLiteral("Adding ") + data);
        }
        ok = rs.execute(head + groups.join(QStringLiteral(", ")), binds);
    }
    if (ok)
        ok = db.commit();
    if (!ok) {
        *error = rs.lastError().isEmpty() ? Database::errorText(db) : rs.lastError();
        db.rollback();
        // The connection may be gone with the server: open a new one next time.
        close();
        return 0;
    }
    log(QStringLiteral("Data Added!"));
    return rows.size();
}

} // namespace Collector
