#pragma once

#include "collector/RecordFramer.h"
#include "collector/ReplyTable.h"
#include "collector/SerialSettings.h"
#include "collector/CapturedRecord.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <optional>

class DebugLog;
class QSerialPort;
class QTcpServer;
class QTcpSocket;
class QTimer;
class RawStore;

// What the collector keeps of one tblsite row.
struct SiteLink {
    QString SiteID;        // the row's ID with three digits ("007")
    QString SwitchIP;
    QString SwitchPort;
    QString PTDatabase;    // 3PTDatabase: "0" no external call-record table
    QString PTUser;        // 3PTUser
    QString PTPass;        // 3PTPass
    QString PTName;        // 3PTName
};

// The collector's window Form1, without a window: the site sockets, the
// listener, the serial port, the two timers and the reply tables. Every
// record its links deliver goes to the RawStore; the records of one read
// are handed over together.
//
// The timers keep the links alive: tmrSockCheck reconnects every site socket
// that is down, once a minute; every 100th tick of Timer2 closes and
// reconnects them all. A site with an external call-record table has no
// socket: both timers copy its table instead. Nothing waits for a connection:
// what is to be sent once it opens waits with the socket, and a connection
// that has not opened after connectTimeout() is given up, so the next check
// tries again and no site holds up the others.
class CollectorForm : public QObject {
    Q_OBJECT
public:
    static constexpr int kSiteSockets = 12;
    static constexpr int kSiteLinks = 13;
    static constexpr int kTimerIntervalMs = 60000;
    // After its connection ends the listener listens again; when the port
    // cannot be taken back at once it tries again after this long.
    static constexpr int kRelistenIntervalMs = 1000;
    // The site number of the links that give none: the listener, the serial port.
    static inline const QString kListenerSiteID = QStringLiteral("001");
    static constexpr int kFullPassTicks = 100;
    static constexpr int kConnectTimeoutMs = 30000;
    // A serial port that cannot be opened is tried again after this long.
    static constexpr int kSerialRetryMs = 60000;
    // Sent on a framed link (MITINT "1") once a reconnected socket is up.
    static inline const QByteArray MitelStartMessage = QByteArray("\x02\x00\x00\x00\x84\x00", 6);

    // The load event: reads COMM.DAT and IP.DAT from the collector's folder.
    CollectorForm(const QString& collectorFolder, RawStore& store, QObject* parent = nullptr);
    ~CollectorForm() override;

    // Controls, named as their objectName. Winsock1 element p carries the
    // property "Index" = p.
    std::array<QTcpSocket*, kSiteSockets> Winsock1{};
    QTcpServer* Winsock2 = nullptr;
    QSerialPort* MSComm1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* tmrSockCheck = nullptr;

    // The sites read at start, by position (ID order); SiteCount rows.
    std::array<SiteLink, kSiteLinks> SiteLinkTable;
    qint16 SiteCount = 0;
    // IPCommands ("RETURN", "ESCAPE" or other) and whether it was handled.
    QString IPCommands;
    bool IpCommandSent = false;
    // The local address a reconnecting site socket is bound to (none when
    // empty), and the character code the full pass sends after connecting.
    QString LocalIP;
    QString CmdCon;
    // Timer2 ticks since the last full pass.
    qint32 FullPassCounter = 0;

    void setDebugLog(DebugLog* log) { m_log = log; }
    int connectTimeout() const { return m_connectTimeoutMs; }
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    QTimer* serialRetryTimer() const { return m_serialRetry; }

    const ReplyTable& serialTable() const { return m_serialTable; }
    const ReplyTable& networkTable() const { return m_networkTable; }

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

    // Opens the serial port with the registry's settings, read at the first
    // call; a port that is open with them is left as it is, one that cannot
    // be opened is tried again every serialRetryTimer() interval.
    void openSerialPort();

    // Listens on the port for one PBX connection at a time.
    bool startListening(quint16 port, QString* error = nullptr);
    void closeListener();
    // The listener's accepted connection, or null.
    QTcpSocket* listenerConnection() const { return m_listenConnection; }

    // Stores every partial record as it stands (the collector stops).
    void flushAll();
    // Closes the site sockets and the listener.
    void closeLinks();

    // The framer of a site socket, or null before its first data.
    RecordFramer* siteFramer(int position) const;

    // The character the full pass sends after connecting: CmdCon's whole
    // number as a character code; nothing when CmdCon is blank or no code.
    static QByteArray connectCharacter(const QString& cmdCon);

private:
    void connectSite(int position, const QString& address, const QString& port, const QByteArray& sendOnConnect,
                     bool bindLocal);
    // Connects a site socket again, bound to LocalIP; once up it gets the
    // start message on a framed link, else (sendCmdCon) the CmdCon character.
    void reconnect(int position, bool sendCmdCon);
    void closeSite(int position);
    void siteConnected(int position);
    void connectTimedOut(int position);
    void serialDataArrival();
    void serialError();
    void log(const QString& line);
    void siteDataArrival(int position);
    void siteClosed(int position);
    RecordFramer* framerFor(int position, RecordFramer::Link link);
    void handleChunk(QTcpSocket* socket, RecordFramer* framer, const QByteArray& chunk);
    void acceptListenerConnection();
    void listenerDataArrival();
    void listenerClosed();
    void relisten();
    RecordFramer* makeFramer(RecordFramer::Link link, const QString& siteId);
    void received(const QString& siteId, const QString& record, const QDateTime& when);

    // Collects the records of one event so they are stored together.
    class Batch;

    RawStore& m_store;
    DebugLog* m_log = nullptr;
    int m_connectTimeoutMs = kConnectTimeoutMs;
    std::array<QByteArray, kSiteSockets> m_sendOnConnect;
    std::array<QTimer*, kSiteSockets> m_connectTimers{};
    std::optional<SerialSettings> m_serialSettings;
    bool m_serialSettingsRead = false;
    RecordFramer* m_serialFramer = nullptr;
    QTimer* m_serialRetry = nullptr;
    ReplyTable m_serialTable;
    ReplyTable m_networkTable;
    std::array<RecordFramer*, kSiteSockets> m_siteFramers{};
    QTcpSocket* m_listenConnection = nullptr;
    RecordFramer* m_listenFramer = nullptr;
    quint16 m_listenPort = 0;
    bool m_listening = false;
    int m_batchDepth = 0;
    QList<CapturedRecord> m_batch;
};
