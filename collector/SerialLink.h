#pragma once

#include "collector/CollectorSettings.h"
#include "collector/RecordBatch.h"
#include "collector/ReplyTable.h"

#include <QObject>

class DebugLog;
class QSerialPort;
class QTimer;

namespace Collector {

class RawStore;
class RecordFramer;

// The serial link MSComm1: records read from the PBX's serial port, stored
// with site "001". A character that is a prompt of COMM.DAT is answered
// instead of stored.
class SerialLink : public QObject {
    Q_OBJECT
public:
    // A serial port that cannot be opened is tried again after this long.
    static constexpr int kRetryMs = 60000;

    SerialLink(const CollectorSettings& settings, const ReplyTable& serialTable, RawStore& store, DebugLog& log,
               QObject* parent = nullptr);
    ~SerialLink() override;

    // The control, named as its objectName.
    QSerialPort* MSComm1 = nullptr;

    // Opens the port with the settings; a port that is open is left as it
    // is, one that cannot be opened is tried again every retryTimer() interval.
    void open();
    // Stores what the port holds, what the system has received for it
    // included, and the partial record; then closes it.
    void close();

    QTimer* retryTimer() const { return m_retry; }
    const ReplyTable& replyTable() const { return m_replies; }

private:
    void dataArrival();
    // Reads what Qt has buffered for the port, then what the system still
    // holds for it, until a read would block.
    void readToEnd();
    void errorOccurred();
    void warn(const QString& text);

    const CollectorSettings m_settings;
    const ReplyTable m_replies;
    RecordBatch m_batch;
    DebugLog& m_log;
    RecordFramer* m_framer = nullptr;
    QTimer* m_retry = nullptr;
    bool m_warnedSettings = false;
};

} // namespace Collector
