#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace Collector {

// Turns the bytes of one link into whole SMDR records. A PBX does not send a
// record per read: a record may come in pieces, several may come at once, so
// each read is cut at the record ends and a partial record waits for the rest.
//
// A link delivers chunks (chunks()): on a text link the read with every LF
// turned into CR LF, on a framed link each packet body once complete, on a
// raw link the read as it is. Prompts are matched against these chunks; the
// chunks that are not prompts go to frame(), which emits one record per line
// end, the line end included. A record ends at an LF, at a NUL, or at a CR
// not followed by an LF; a run of CRs before an LF belongs to that one end.
// A record made only of line-end characters carries no data and is dropped.
// A partial record that sees no new data for idleInterval(), or is pending at
// flush() (the link closes, the collector stops), is emitted as it stands.
// The idle timer can fire late, when the event loop was held: before it cuts
// a record it has the link read what has arrived meanwhile (setReadPending),
// and it cuts only when idleInterval() has passed since the last read.
class RecordFramer : public QObject {
    Q_OBJECT
public:
    enum class Link {
        Text,   // site sockets and the listener: LF becomes CR LF
        Framed, // MITINT "1": packets of a four-byte little-endian body length and the body
        Raw,    // the serial port: bytes as they arrive
    };

    static constexpr int kIdleIntervalMs = 2000;
    // A packet length beyond this is no packet length; see chunks().
    static constexpr quint32 kMaxPacketBody = 1u << 20;
    // A record that grows this long without a line end is emitted as it stands.
    static constexpr qsizetype kMaxRecord = 1 << 16;

    explicit RecordFramer(Link link, QObject* parent = nullptr);

    Link link() const { return m_link; }
    int idleInterval() const { return m_idleMs; }
    void setIdleInterval(int ms) { m_idleMs = ms; }
    // Reads what the link has received but not yet handed over; called by the
    // idle timer before it cuts a record.
    void setReadPending(std::function<void()> readPending) { m_readPending = std::move(readPending); }

    // The chunks of one read, in order. On a framed link a packet split
    // across reads comes out with the read that completes it; a header whose
    // length exceeds kMaxPacketBody is dropped and the rest of that read
    // taken as one body, since the stream is then not framed as announced.
    QList<QByteArray> chunks(const QByteArray& read);

    // Frames one chunk of chunks() that was not answered as a prompt.
    void frame(const QByteArray& chunk);

    // chunks() and frame() in one, for a link without prompts.
    void receive(const QByteArray& read);

    // Emits whatever is pending as it stands: a partial packet body, then a
    // partial record.
    void flush();

    // True while part of a packet or a record waits for more data.
    bool hasPending() const;

signals:
    // One record, its line end included, as Windows-1252 text, and when
    // the read that brought its last byte arrived.
    void recordReady(const QString& record, const QDateTime& received);

private:
    void splitPackets(const QByteArray& read, QList<QByteArray>& out);
    void emitRecord();
    void armIdle();
    void idleTimeout();

    Link m_link;
    QDateTime m_lastRead;      // when chunks() last saw data, in UTC
    QElapsedTimer m_sinceRead; // the same, on the monotonic clock
    QByteArray m_record;       // the record so far
    QByteArray m_header;       // framed: header bytes so far (0-3 between reads)
    QByteArray m_body;         // framed: body bytes so far
    quint32 m_bodyLength = 0;  // framed: body length of the packet in hand
    QTimer m_idle;
    int m_idleMs = kIdleIntervalMs;
    std::function<void()> m_readPending;
};

} // namespace Collector
