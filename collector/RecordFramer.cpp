#include "collector/RecordFramer.h"

#include "platform/Ansi.h"
#include "platform/Clock.h"
#include "shared/RawLine.h"

#include <QtEndian>

namespace Collector {

RecordFramer::RecordFramer(Link link, QObject* parent)
    : QObject(parent), m_link(link)
{
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &RecordFramer::idleTimeout);
}

QList<QByteArray> RecordFramer::chunks(const QByteArray& read)
{
    QList<QByteArray> out;
    if (read.isEmpty())
        return out;
    m_lastRead = Clock::nowUtc();
    m_sinceRead.start();
    switch (m_link) {
    case Link::Text: {
        QByteArray converted = read;
        converted.replace("\n", "\r\n");
        out.append(converted);
        break;
    }
    case Link::Framed:
        splitPackets(read, out);
        break;
    case Link::Raw:
        out.append(read);
        break;
    }
    armIdle();
    return out;
}

void RecordFramer::splitPackets(const QByteArray& read, QList<QByteArray>& out)
{
    const char* p = read.constData();
    const qsizetype n = read.size();
    qsizetype i = 0;
    while (i < n) {
        if (m_header.size() < 4) {
            const qsizetype take = qMin<qsizetype>(4 - m_header.size(), n - i);
            m_header.append(p + i, take);
            i += take;
            if (m_header.size() < 4)
                return;
            m_bodyLength = qFromLittleEndian<quint32>(m_header.constData());
            if (m_bodyLength > kMaxPacketBody) {
                if (i < n)
                    out.append(read.mid(i));
                m_header.clear();
                return;
            }
        }
        const qsizetype take = qMin<qsizetype>(qsizetype(m_bodyLength) - m_body.size(), n - i);
        m_body.append(p + i, take);
        i += take;
        if (m_body.size() == qsizetype(m_bodyLength)) {
            if (!m_body.isEmpty())
                out.append(m_body);
            m_body.clear();
            m_header.clear();
        }
    }
}

void RecordFramer::frame(const QByteArray& chunk)
{
    const char* p = chunk.constData();
    const qsizetype n = chunk.size();
    qsizetype i = 0;
    while (i < n) {
        // CRs at the end of the record end it unless an LF follows them.
        if (m_record.endsWith('\r') && p[i] != '\r' && p[i] != '\n')
            emitRecord();
        // A record never grows past kMaxRecord, however much one read brings.
        const qsizetype end = i + qMin<qsizetype>(n - i, kMaxRecord - m_record.size());
        qsizetype j = i;
        while (j < end && !RawLine::isLineEnd(p[j]))
            ++j;
        if (j > i) {
            m_record.append(p + i, j - i);
            i = j;
            if (m_record.size() >= kMaxRecord)
                emitRecord();
            continue;
        }
        m_record.append(p[i]);
        if (p[i] != '\r' || m_record.size() >= kMaxRecord)
            emitRecord();
        ++i;
    }
    armIdle();
}

void RecordFramer::receive(const QByteArray& read)
{
    for (const QByteArray& chunk : chunks(read))
        frame(chunk);
}

void RecordFramer::flush()
{
    m_idle.stop();
    if (!m_body.isEmpty()) {
        const QByteArray body = m_body;
        m_body.clear();
        frame(body);
    }
    m_header.clear();
    m_bodyLength = 0;
    if (!m_record.isEmpty())
        emitRecord();
    m_idle.stop();
}

bool RecordFramer::hasPending() const
{
    return !m_record.isEmpty() || !m_header.isEmpty() || !m_body.isEmpty();
}

void RecordFramer::emitRecord()
{
    const QByteArray record = m_record;
    m_record.clear();
    // A bare line end (a blank line, the CR of an LF CR pair, NUL padding)
    // carries no data; storing it would only give the processor a bad line.
    for (char c : record) {
        if (!RawLine::isLineEnd(c)) {
            emit recordReady(Ansi::toUnicode(record), m_lastRead);
            return;
        }
    }
}

void RecordFramer::armIdle()
{
    if (hasPending())
        m_idle.start(m_idleMs);
    else
        m_idle.stop();
}

void RecordFramer::idleTimeout()
{
    // A timer that fired late may find the rest of the record waiting in the
    // link, unread: read it first, so that only a line that stayed quiet is cut.
    if (m_readPending)
        m_readPending();
    if (!hasPending())
        return;
    const qint64 quietFor = m_sinceRead.isValid() ? m_sinceRead.elapsed() : m_idleMs;
    if (quietFor < m_idleMs) {
        m_idle.start(int(m_idleMs - quietFor));
        return;
    }
    flush();
}

} // namespace Collector
