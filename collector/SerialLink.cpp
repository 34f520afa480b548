/*
 * Reads the PBX's serial port, answers each received character that is a COMM.DAT prompt, and
 * passes the other bytes to a raw framer whose records join the batch under DefaultSiteID. open
 * uses the parsed serial settings. When the port will not open, or is lost with a resource error,
 * the single-shot retry timer calls open again after kRetryMs. Each reading path works inside a
 * RecordBatch::Scope. close reads what remains and flushes the partial record before closing the
 * port.
 */
#include "collector/SerialLink.h"

#include "collector/RawStore.h"
#include "collector/RecordFramer.h"
#include "collector/SiteLink.h"
#include "platform/Ansi.h"
#include "shared/DebugLog.h"

#include <QSerialPort>
#include <QTimer>

namespace Collector {

SerialLink::SerialLink(const CollectorSettings& settings, const ReplyTable& serialTable, RawStore& store,
                       DebugLog& log, QObject* parent)
    : QObject(parent), m_settings(settings), m_replies(serialTable), m_batch(store), m_log(log)
{
    MSComm1 = new QSerialPort(this);
    MSComm1->setObjectName(QStringLiteral("MSComm1"));
    connect(MSComm1, &QSerialPort::readyRead, this, &SerialLink::dataArrival);
    connect(MSComm1, &QSerialPort::errorOccurred, this, &SerialLink::errorOccurred);
    m_framer = new RecordFramer(RecordFramer::Link::Raw, this);
    // Each record the framer completes is added to the batch under DefaultSiteID, with the time
    // the framer gives it.
    connect(m_framer, &RecordFramer::recordReady, this, [this](const QString& record, const QDateTime& when) {
        m_batch.add({DefaultSiteID, record, when});
    });
    // When the framer asks for a read of what is pending, it gets the same full read that close
    // does, inside its own batch scope.
    m_framer->setReadPending([this] {
        RecordBatch::Scope scope(m_batch);
        readToEnd();
    });
    // Single-shot, so each failure schedules one later open; when the timeout runs open, the timer
    // is already inactive and the isActive check lets it through.
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, &SerialLink::open);
}

SerialLink::~SerialLink() = default;

void SerialLink::warn(const QString& text)
{
    m_log.write(text);
    qWarning("orvane_collector: %s", qPrintable(text));
}

void SerialLink::open()
{
    const std::optional<SerialSettings>& serial = m_settings.serial;
    // Settings that did not parse are warned about once per link, since exchange returns the
    // earlier flag; nothing is opened.
    if (!serial) {
        if (!std::exchange(m_warnedSettings, true))
            warn(QStringLiteral("Serial port not opened: %1").arg(m_settings.serialError));
        return;
    }
    // An open port or a pending retry makes open do nothing, so repeated calls never stack
    // attempts.
    if (MSComm1->isOpen() || m_retry->isActive())
        return;
    MSComm1->setPortName(serial->device);
    if (MSComm1->open(QIODevice::ReadWrite)) {
        // A setting the device refuses is logged; the port is read all the
        // same, since trying again would give the same answer.
        QString error;
        if (!serial->apply(*MSComm1, &error))
            warn(QStringLiteral("Serial port %1 (%2): %3").arg(serial->device, serial->lineSettings, error));
        return;
    }
    const QString error = MSComm1->errorString();
    MSComm1->close();
    warn(QStringLiteral("Serial port %1 (%2) not opened, tried again in a minute: %3")
             .arg(serial->device, serial->lineSettings, error));
    m_retry->start();
}

void SerialLink::close()
{
    // The pending retry is stopped first so the timer cannot reopen a link that is being closed.
    m_retry->stop();
    {
        RecordBatch::Scope scope(m_batch);
        readToEnd();
        m_framer->flush();
    }
    MSComm1->close();
}

void SerialLink::readToEnd()
{
    if (!MSComm1->isOpen())
        return;
    dataArrival();
    // waitForReadyRead(0) polls without blocking, and each true return has already run dataArrival
    // through readyRead, so the empty body keeps draining until nothing more arrives or the port
    // closes.
    while (MSComm1->isOpen() && MSComm1->waitForReadyRead(0)) {
    }
}

void SerialLink::dataArrival()
{
    RecordBatch::Scope scope(m_batch);
    const QByteArray read = MSComm1->readAll();
    // A prompt is answered per character; the other characters make up records.
    QByteArray kept;
    for (const QByteArray& chunk : m_framer->chunks(read)) {
        for (const char c : chunk) {
            // Each byte becomes its one-character text, so only a one-character prompt can match;
            // with a prompt "?" and reply "Y", bytes "A?B" write "Y" and keep "AB".
            const QString reply = LookupReply(m_replies, QString(Ansi::character(uchar(c))));
            if (reply.isEmpty())
                kept.append(c);
            else
                MSComm1->write(Ansi::fromUnicode(reply));
        }
    }
    // All kept bytes of the read reach the framer in one call, after every reply has been written.
    m_framer->frame(kept);
}

void SerialLink::errorOccurred()
{
    // Only ResourceError is handled; any other error leaves the port open and reading.
    if (MSComm1->error() != QSerialPort::ResourceError)
        return;
    // The device went away: keep what came, and open it again when it is back.
    {
        RecordBatch::Scope scope(m_batch);
        m_framer->flush();
    }
    // The text is built before close, while the port name and error string still describe the
    // loss.
    const QString text = QStringLiteral("Serial port %1 lost, tried again in a minute: %2")
                             .arg(MSComm1->portName(), MSComm1->errorString());
    MSComm1->close();
    warn(text);
    m_retry->start();
}

} // namespace Collector
