#include "collector/RawStore.h"

#include "platform/Clock.h"
#include "shared/Database.h"
#include "shared/DebugLog.h"
#include "shared/Recordset.h"
#include "shared/SqlDialect.h"

#include <QSqlDatabase>
#include <QtGlobal>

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
        return Database::openConnection(m_connectionString, name, error);
    };
    m_spooled = !m_spool.isEmpty();
    m_retry.setInterval(kRetryIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, [this] { drain(); });
    if (m_spooled)
        m_retry.start();
}

RawStore::~RawStore()
{
    close();
}

void RawStore::setConnectionString(const QString& connectionString)
{
    m_connectionString = connectionString;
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

bool RawStore::StoreChunk(const QList<SpoolRow>& rows)
{
    if (rows.isEmpty())
        return true;
    if (m_spooled && !drain()) {
        keep(rows);
        return false;
    }
    QString error;
    const qsizetype written = write(rows, &error);
    if (written == rows.size())
        return true;
    log(QStringLiteral("Data Not Added! %1 Kept for a later try.").arg(error));
    keep(rows.mid(written));
    return false;
}

bool RawStore::storeNow(const SpoolRow& row, QString* error)
{
    return writeToDatabase({row}, error) == 1;
}

bool RawStore::drain()
{
    if (!m_spooled)
        return true;
    // Rows stored by an earlier drain whose removal failed come off first.
    if (m_storedButSpooled > 0) {
        if (!m_spool.removeFirst(m_storedButSpooled)) {
            log(QStringLiteral("Cannot remove stored rows from the spool: %1").arg(m_spool.errorString()));
            return false;
        }
        m_storedButSpooled = 0;
    }
    const std::optional<QList<SpoolRow>> rows = m_spool.readAll();
    if (!rows) {
        log(QStringLiteral("Cannot read the spool: %1").arg(m_spool.errorString()));
        return false;
    }
    qsizetype done = 0;
    while (done < rows->size()) {
        const QList<SpoolRow> batch = rows->mid(done, kRowsPerDrain);
        QString error;
        const qsizetype written = write(batch, &error);
        if (written > 0 && !m_spool.removeFirst(written)) {
            // The rows are stored but still spooled: remember them, so they
            // are removed, never stored twice.
            m_storedButSpooled = written;
            log(QStringLiteral("Cannot remove stored rows from the spool: %1").arg(m_spool.errorString()));
            return false;
        }
        done += written;
        if (written < batch.size()) {
            log(QStringLiteral("Spooled data not added yet: %1").arg(error));
            return false;
        }
    }
    m_spooled = false;
    m_retry.stop();
    return true;
}

void RawStore::keep(const QList<SpoolRow>& rows)
{
    for (const SpoolRow& row : rows) {
        if (!m_spool.append(row)) {
            // Nowhere left to keep it: the one case that loses a record.
            log(QStringLiteral("Data Lost! %1").arg(m_spool.errorString()));
            qCritical("orvane_collector: a captured record could not be stored nor spooled: %s",
                      qPrintable(m_spool.errorString()));
            continue;
        }
        m_spooled = true;
    }
    if (m_spooled && !m_retry.isActive())
        m_retry.start();
}

qsizetype RawStore::write(const QList<SpoolRow>& rows, QString* error)
{
    return m_collectToInbox ? writeToInbox(rows, error) : writeToDatabase(rows, error);
}

qsizetype RawStore::writeToInbox(const QList<SpoolRow>& rows, QString* error)
{
    qsizetype written = 0;
    for (const SpoolRow& row : rows) {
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

qsizetype RawStore::writeToDatabase(const QList<SpoolRow>& rows, QString* error)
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
    const bool batch = rows.size() > 1;
    log(QStringLiteral("Getting Raw Data"));
    bool ok = !batch || db.transaction();
    Recordset rs(m_connectionName);
    for (qsizetype first = 0; ok && first < rows.size(); first += kRowsPerStatement) {
        QStringList groups;
        QVariantList binds;
        for (const SpoolRow& row : rows.mid(first, kRowsPerStatement)) {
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
    if (ok && batch)
        ok = db.commit();
    if (!ok) {
        *error = rs.lastError().isEmpty() ? Database::errorText(db) : rs.lastError();
        if (batch)
            db.rollback();
        // The connection may be gone with the server: open a new one next time.
        close();
        return 0;
    }
    log(QStringLiteral("Data Added!"));
    return rows.size();
}
