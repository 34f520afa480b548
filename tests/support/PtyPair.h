#pragma once

#include "support/EventWait.h"

#include <QFile>
#include <QProcess>
#include <QString>

// Two linked pseudo-terminals made by socat: the PBX writes on one end, the
// collector opens the other as its serial port.
class PtyPair {
public:
    PtyPair(const QString& pbxEnd, const QString& collectorEnd)
        : m_collectorEnd(collectorEnd)
    {
        m_socat.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + pbxEnd, "pty,raw,echo=0,link=" + collectorEnd});
        m_up = m_socat.waitForStarted()
            && waitUntil([&] { return QFile::exists(pbxEnd) && QFile::exists(collectorEnd); });
    }
    ~PtyPair()
    {
        m_socat.terminate();
        m_socat.waitForFinished(5000);
    }
    bool isUp() const { return m_up; }

private:
    QString m_collectorEnd;
    QProcess m_socat;
    bool m_up = false;
};
