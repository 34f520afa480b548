#pragma once

#include "collector/CollectorSettings.h"
#include "collector/RecordBatch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class DebugLog;
class QTcpServer;
class QTcpSocket;

namespace Collector {

class RawStore;
class RecordFramer;

// The listener Winsock2: a PBX connects to the collector's ListenPort and
// sends its records, stored with site "001". One connection is served at a
// time. Only the addresses of ListenPeers may connect (any address when it
// is empty; each accepted peer is then named in the debug log); others are
// closed at once. A further peer that asks while a connection is served is
// closed too, unless the served one has sent nothing for silenceLimit():
// that one is closed and the newcomer taken, so a silent client cannot keep
// the PBX out.
class Listener : public QObject {
    Q_OBJECT
public:
    static constexpr int kSilenceLimitMs = 60000;

    Listener(const CollectorSettings& settings, RawStore& store, DebugLog& log, QObject* parent = nullptr);
    ~Listener() override;

    // The control, named as its objectName.
    QTcpServer* Winsock2 = nullptr;

    // Listens on the port on every interface; false with *error set when it cannot.
    bool listen(quint16 port, QString* error = nullptr);
    // Stores what the connection holds, what the system has received for
    // it included, and its partial record; then closes it and the listener.
    void close();

    // The connection served, or null.
    QTcpSocket* connection() const { return m_connection; }
    int silenceLimit() const { return m_silenceLimitMs; }
    void setSilenceLimit(int ms) { m_silenceLimitMs = ms; }

private:
    void accept();
    void refuse(QTcpSocket* socket, const QString& why);
    void dataArrival();
    void closed();
    // Reads what Qt has buffered for the connection, then what the system
    // still holds for it, until a read would block.
    void readToEnd();
    // Stores what the connection holds and its partial record, then drops it.
    void closeConnection();

    const CollectorSettings m_settings;
    RecordBatch m_batch;
    DebugLog& m_log;
    RecordFramer* m_framer = nullptr;
    QTcpSocket* m_connection = nullptr;
    QElapsedTimer m_heard; // since the connection was taken or last sent data
    int m_silenceLimitMs = kSilenceLimitMs;
};

} // namespace Collector
