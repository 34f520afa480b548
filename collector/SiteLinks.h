#pragma once

#include "collector/CdrKeptRows.h"
#include "collector/CollectorSettings.h"
#include "collector/RecordBatch.h"
#include "collector/RecordFramer.h"
#include "collector/ReplyTable.h"
#include "collector/SiteLink.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <array>

class DebugLog;
class QTcpSocket;
class QTimer;

namespace Collector {

class RawStore;

// The site sockets Winsock1 (one TCP connection per PBX, site positions 0
// to 11) and the two timers that keep them alive. Each socket has its
// framer; the records of one read go to the RawStore together. A chunk that
// is a prompt of IP.DAT is answered instead of stored.
//
// tmrSockCheck reconnects every site socket that is down, once a minute;
// every 100th tick of Timer2 closes and reconnects them all. A site with an
// external call-record table has no socket: both timers copy its table
// instead. Nothing waits for a connection: what is to be sent once it opens
// waits with the socket, and a connection that has not opened within its
// time-out (kConnectTimeoutMs unless set) is given up, so the next check
// tries again and no site holds up the others.
class SiteLinks : public QObject {
    Q_OBJECT
public:
    static constexpr int kSiteSockets = 12;
    static constexpr int kSiteLinks = 13;
    static constexpr int kTimerIntervalMs = 60000;
    static constexpr int kFullPassTicks = 100;
    static constexpr int kConnectTimeoutMs = 30000;
    // Sent on a framed link (MITINT "1") once a reconnected socket is up.
    static inline const QByteArray MitelStartMessage = QByteArray("\x02\x00\x00\x00\x84\x00", 6);

    // collectorFolder keeps the marks of call records copied from an
    // external table but left in it (CdrKeptRows).
    SiteLinks(const QString& collectorFolder, const CollectorSettings& settings, const ReplyTable& networkTable,
              RawStore& store, DebugLog& log, QObject* parent = nullptr);
    ~SiteLinks() override;

    // Controls, named as their objectName. Winsock1 element p carries the
    // property "Index" = p.
    std::array<QTcpSocket*, kSiteSockets> Winsock1{};
    QTimer* Timer2 = nullptr;
    QTimer* tmrSockCheck = nullptr;

    // The number of tblsite rows, which bounds both timers' loops.
    void setSiteCount(int count);
    int siteCount() const { return m_siteCount; }
    // Keeps the site of position (0 to 12) and, when it has no external
    // call-record table, starts connecting its socket.
    void setSite(int position, const SiteLink& site);
    const SiteLink& site(int position) const { return m_sites.at(position); }
    int fullPassCounter() const { return m_fullPassCounter; }

    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    const ReplyTable& replyTable() const { return m_replies; }

    // Starts connecting site socket `position` to the address and port; a
    // failure shows only in the socket's state.
    void SetSock(int position, const QString& address, const QString& port);
    // Closes site socket `position` and connects it again, or copies the
    // site's external call-record table.
    void ReconnectSite(int position);
    // Copies the external call-record table of the site at `position`.
    void PollCdrTable(int position);
    // The timers' ticks: the socket check and the full pass.
    void tmrSockCheck_Timer();
    void Timer2_Timer();

    // Stores what every socket holds, what the system has received for it
    // included, and the partial records as they stand; then closes them all.
    void close();

    // The framer of a site socket, or null before its first data.
    RecordFramer* framer(int position) const;

    // The character the full pass sends after connecting: CmdCon's whole
    // number as a character code; nothing when CmdCon is blank or no code.
    static QByteArray connectCharacter(const QString& cmdCon);

private:
    void connectSite(int position, const QString& address, const QString& port, const QByteArray& sendOnConnect,
                     bool bindLocal);
    // Connects a site socket again, bound to LocalIP; once up it gets the
    // start message on a framed link, else (sendCmdCon) the CmdCon character.
    void reconnect(int position, bool sendCmdCon);
    // Stores what the socket holds and its partial record, then aborts it.
    void closeSite(int position);
    void readToEnd(int position);
    void connected(int position);
    void connectTimedOut(int position);
    void dataArrival(int position);
    void closed(int position);
    RecordFramer* framerFor(int position, RecordFramer::Link link);
    void handleChunk(QTcpSocket* socket, RecordFramer* framer, const QByteArray& chunk);

    const CollectorSettings m_settings;
    const ReplyTable m_replies;
    RawStore& m_store;
    CdrKeptRows m_cdrKept;
    RecordBatch m_batch;
    DebugLog& m_log;
    std::array<SiteLink, kSiteLinks> m_sites;
    int m_siteCount = 0;
    qint32 m_fullPassCounter = 0;
    bool m_ipCommandSent = false;
    int m_connectTimeoutMs = kConnectTimeoutMs;
    std::array<QByteArray, kSiteSockets> m_sendOnConnect;
    std::array<QTimer*, kSiteSockets> m_connectTimers{};
    std::array<RecordFramer*, kSiteSockets> m_framers{};
};

} // namespace Collector
