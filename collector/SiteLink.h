#pragma once

#include <QString>

namespace Collector {

// What the collector keeps of one tblsite row.
struct SiteLink {
    QString SiteID; // the row's ID with three digits ("007")
    QString SwitchIP;
    QString SwitchPort;
    QString PTDatabase; // 3PTDatabase: an ExternalCdrSystems code
    QString PTUser;     // 3PTUser
    QString PTPass;     // 3PTPass
    QString PTName;     // 3PTName
};

// The site number of the links that give none: the listener, the serial port.
inline const QString DefaultSiteID = QStringLiteral("001");

} // namespace Collector
