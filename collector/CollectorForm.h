#pragma once

#include "collector/CollectorSettings.h"

#include <QObject>
#include <QString>

class DebugLog;

namespace Collector {

class Listener;
class RawStore;
class SerialLink;
class SiteLinks;

// The collector's window Form1, without a window: it holds the three kinds
// of link, each with its controls (the site sockets Winsock1 and the timers,
// the listener Winsock2, the serial port MSComm1), all storing into one
// RawStore. Loading it reads the reply tables IP.DAT and COMM.DAT from the
// collector's folder.
class CollectorForm : public QObject {
    Q_OBJECT
public:
    CollectorForm(const QString& collectorFolder, const CollectorSettings& settings, RawStore& store, DebugLog& log,
                  QObject* parent = nullptr);
    ~CollectorForm() override;

    SiteLinks& siteLinks() const { return *m_siteLinks; }
    Listener& listener() const { return *m_listener; }
    SerialLink& serialLink() const { return *m_serialLink; }

    // The unload: stores what every link holds and closes them all.
    void close();

private:
    SiteLinks* m_siteLinks = nullptr;
    Listener* m_listener = nullptr;
    SerialLink* m_serialLink = nullptr;
};

} // namespace Collector
