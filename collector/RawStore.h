#pragma once

#include "collector/InboxFile.h"
#include "collector/Spool.h"
#include "shared/DatabaseSettings.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class DebugLog;

namespace Collector {

// Where captured records end up: a tblrawdata row each (Data, SiteID,
// Captured), or with CollectDB on a line of the day's inbox file.
//
// Nothing captured is lost while the database (or the inbox folder) is
// unavailable: records that cannot be stored go, in order, to the spool in
// the collector's folder, and the spool is stored first, before any newer
// record. The spool survives a restart. Records stored in the database are
// in the spool while their store runs (segments of their own, all written
// and synced before the first statement, each marked with its store before
// its INSERTs are sent, as it is written where a connection is open, and
// removed once it is confirmed), so a collector
// that ends during the store (a fault, SIGKILL) stores them at its next
// start, once. Records that join a spool already holding rows are written
// there, in one write, before the spool is stored. Lines the spool sets
// aside (a record torn by a crash) are told once, in the debug log and on
// standard error.
//
// Once a store has failed, the store counts as offline: records go straight
// to the spool without reading it or trying the database, and the retry
// timer tries again after a back-off that doubles from kFirstRetryMs up to
// kRetryIntervalMs. Only a record the spool cannot take (a full disk) is
// tried on the database at once. Every connection has connect, read and
// write time-outs, and a call that gets no answer for the read-write
// time-out is given up on every server type (SilenceWatch), as is an
// opening once connected, so a server that stops answering fails like one
// that is down.
//
// The database connection is opened at the first store and kept open
// between stores; a failed statement closes it so the next store opens it
// afresh. The records handed over together are inserted in one
// transaction; the spool is stored a segment per transaction, and a segment
// leaves the spool once its transaction is committed. When the connection
// fails after the COMMIT was sent, the server may yet store the rows: they
// are spooled marked with the token the store wrote in its transaction, and
// before they are stored again the server is asked whether it holds the
// token (StoreOutcome). Spooled rows are marked so
// before they are sent, so a collector that stops while the server has the
// COMMIT finds them marked at its next start.
//
// A COMMIT is confirmed by reading the store's token back, never by deleting
// it: a confirmation whose answer is lost leaves the token for the settling
// to find. The tokens of stores counted done are deleted by the next store,
// in its own transaction (they stay queued until that one is confirmed), and
// the rest at the stop; a spooled store's token only once the spool no
// longer names it. A confirmed store's segment is removed without a folder
// sync; before the next statement that deletes a token, the spool makes such
// removals durable, so a segment never comes back after a power loss
// without the token that settles it.
class RawStore : public QObject {
    Q_OBJECT
public:
    // Opens the named database connection; the default opens the database
    // of setDatabase() (or setConnectionString()) with the time-outs. Tests
    // replace it to stand for a database that does not answer.
    using Opener = std::function<bool(const QString& connectionName, QString* error)>;

    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kRetryIntervalMs = 60000;
    // Rows per INSERT statement (SQL Server takes at most 2100 parameters).
    static constexpr int kRowsPerStatement = 500;
    // Time-outs of the database connection, in seconds.
    static constexpr int kConnectTimeoutS = 5;
    static constexpr int kReadWriteTimeoutS = 15;

    explicit RawStore(const QString& collectorFolder, QObject* parent = nullptr);
    ~RawStore() override;

    void setDatabase(const DatabaseSettings& database);
    // A connection string in place of the settings, for a server they cannot
    // name (a private server on a port of its own); the time-outs are added to it.
    void setConnectionString(const QString& connectionString);
    void setOpener(Opener opener) { m_opener = std::move(opener); }
    void setTimeouts(int connectSeconds, int readWriteSeconds);
    DatabaseSettings::Timeouts timeouts() const { return {m_connectTimeoutS, m_readWriteTimeoutS}; }
    void setCollectToInbox(bool on) { m_collectToInbox = on; }
    void setDebugLog(DebugLog* log) { m_log = log; }

    QString connectionName() const { return m_connectionName; }
    Spool& spool() { return m_spool; }
    QTimer& retryTimer() { return m_retry; }
    // The back-off's first and longest wait (kFirstRetryMs, kRetryIntervalMs
    // unless set): shorter for a store that is cut over and over on purpose.
    void setRetryWaits(int firstMs, int longestMs);

    // StoreChunk for the records of one event: stores them, oldest spooled
    // rows first. They are written to the spool (or the inbox) before
    // anything that can wait (a sync, a statement, a connection's opening).
    // Returns true when they are stored now, false when they wait in the
    // spool (or, should even the spool fail, are lost: logged).
    bool StoreChunk(const QList<CapturedRecord>& rows);

    // Stores one row in tblrawdata now, or fails with *error set; never
    // writes it to the inbox. For rows whose source keeps them until they
    // are stored (an external call-record table). A row whose store has an
    // unknown outcome (the server may yet store it) is taken over by the
    // spool, which settles it, and counts as stored: the source keeping it
    // would store it a second time.
    bool storeNow(const CapturedRecord& row, QString* error);

    // Stores the spooled rows, oldest first, unless the store is offline;
    // true when the spool is empty.
    bool drain();

    // True when rows wait in the spool.
    bool hasSpooled() const { return m_spooled; }

    // True while the last try to store failed.
    bool isOffline() const { return m_offline; }

    // Deletes the tokens of stores counted done, on a connection still open
    // (as the collector stops): none is opened for them.
    void forgetDoneTokens();

    // Closes the database connection.
    void close();

private:
    // Writes rows to the target in order; returns how many were written
    // (a database write is all or nothing).
    qsizetype write(const QList<CapturedRecord>& rows, QString* error);
    qsizetype writeToDatabase(const QList<CapturedRecord>& rows, QString* error);
    qsizetype writeToInbox(const QList<CapturedRecord>& rows, QString* error);
    bool openDatabase(QString* error);
    std::optional<bool> storeKept(const QList<CapturedRecord>& rows);
    // What became of a spooled store: its segment removed, its rows stored
    // but still spooled, or its rows waiting in the spool.
    enum class Kept {
        Removed,
        Stored,
        Spooled
    };
    Kept storeOldest(const QList<CapturedRecord>& rows, const std::optional<UnknownOutcome>& marked);
    bool drainNow();
    std::optional<UnknownOutcome> nextStore(QString* error);
    void releaseSettledTokens();
    QStringList tokensToForget();
    QList<CapturedRecord> withoutUnsentMarks(const QList<CapturedRecord>& rows) const;
    std::optional<QList<CapturedRecord>> settle(const QList<CapturedRecord>& rows, QString* error);
    void retry();
    void keep(const QList<CapturedRecord>& rows, bool triedTarget);
    void noteSpoolFailure(qsizetype lost, qsizetype unconfirmed);
    void logFailedStore(const QString& error);
    void noteSpoolRecovered();
    void log(const QString& line);
    void warn(const QString& line);

    DatabaseSettings m_database;
    QString m_connectionString; // used instead of m_database when set
    QString m_connectionName;
    Opener m_opener;
    bool m_open = false;
    QString m_session;                              // the server's name for the open connection's session
    std::optional<UnknownOutcome> m_unknownOutcome; // of the last write, when unknown
    std::optional<QString> m_nextToken;             // the token nextStore() marked the spooled rows with
    QStringList m_doneTokens;                       // of stores counted done that no row names: deleted later
    QStringList m_settledTokens;                    // of spooled stores counted done, while the spool may name them
    QSet<QString> m_unsentTokens;                   // of stores spooled rows were marked with ahead, not sent yet
    bool m_collectToInbox = false;
    DebugLog* m_log = nullptr;
    InboxFile m_inbox;
    Spool m_spool;
    bool m_spooled = false;
    bool m_offline = false;
    bool m_waitingForSession = false; // the last drain waits for an earlier store's session to end
    bool m_spoolFailing = false;      // in an episode of appends that fail
    qsizetype m_lostInEpisode = 0;
    qsizetype m_unconfirmedInEpisode = 0; // not kept, but the server may hold them
    qsizetype m_headStored = 0;           // leading rows of the oldest segment already stored
    // The store that last sent the oldest segment's rows, while the spool
    // cannot be rewritten to mark them with it (a full disk).
    std::optional<UnknownOutcome> m_headOutcome;
    int m_connectTimeoutS = kConnectTimeoutS;
    int m_readWriteTimeoutS = kReadWriteTimeoutS;
    int m_firstRetryMs = kFirstRetryMs;
    int m_longestRetryMs = kRetryIntervalMs;
    QTimer m_retry;
};

} // namespace Collector
