#pragma once

#include "collector/InboxFile.h"
#include "collector/Spool.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class DebugLog;

// Where captured records end up: a tblrawdata row each (Data, SiteID,
// Captured), or with CollectDB on a line of the day's inbox file.
//
// Nothing captured is lost while the database (or the inbox folder) is
// unavailable: records that cannot be stored go, in order, to the spool in
// the collector's folder, and the spool is stored first, before any newer
// record, at the next store and at every retry tick. The spool survives a
// restart.
//
// The database connection is opened at the first store and kept open
// between stores; a failed statement closes it so the next store opens it
// afresh. Several records handed over together are inserted in one
// transaction.
class RawStore : public QObject {
    Q_OBJECT
public:
    // Opens the named database connection; the default opens the
    // connection string of setConnectionString(). Tests replace it to stand
    // for a database that does not answer.
    using Opener = std::function<bool(const QString& connectionName, QString* error)>;

    static constexpr int kRetryIntervalMs = 60000;
    // Rows per INSERT statement (SQL Server takes at most 2100 parameters).
    static constexpr int kRowsPerStatement = 500;
    // Spooled rows stored per transaction when the spool is drained.
    static constexpr int kRowsPerDrain = 5000;

    explicit RawStore(const QString& collectorFolder, QObject* parent = nullptr);
    ~RawStore() override;

    void setConnectionString(const QString& connectionString);
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    void setCollectToInbox(bool on) { m_collectToInbox = on; }
    void setDebugLog(DebugLog* log) { m_log = log; }

    QString connectionName() const { return m_connectionName; }
    Spool& spool() { return m_spool; }
    QTimer& retryTimer() { return m_retry; }

    // StoreChunk for the records of one event: stores them, oldest spooled
    // rows first. Returns true when they are stored now, false when they
    // wait in the spool (or, should even the spool fail, are lost: logged).
    bool StoreChunk(const QList<CapturedRecord>& rows);

    // Stores one row in tblrawdata now, or fails with *error set; never
    // spools it and never writes it to the inbox. For rows whose source
    // keeps them until they are stored (an external call-record table).
    bool storeNow(const CapturedRecord& row, QString* error);

    // Stores the spooled rows, oldest first; true when the spool is empty.
    bool drain();

    // True when rows wait in the spool.
    bool hasSpooled() const { return m_spooled; }

    // Closes the database connection.
    void close();

private:
    // Writes rows to the target in order; returns how many were written
    // (a database write is all or nothing).
    qsizetype write(const QList<CapturedRecord>& rows, QString* error);
    qsizetype writeToDatabase(const QList<CapturedRecord>& rows, QString* error);
    qsizetype writeToInbox(const QList<CapturedRecord>& rows, QString* error);
    bool openDatabase(QString* error);
    void keep(const QList<CapturedRecord>& rows);
    void log(const QString& line);

    QString m_connectionString;
    QString m_connectionName;
    Opener m_opener;
    bool m_open = false;
    bool m_collectToInbox = false;
    DebugLog* m_log = nullptr;
    InboxFile m_inbox;
    Spool m_spool;
    bool m_spooled = false;
    qsizetype m_storedButSpooled = 0;
    QTimer m_retry;
};
