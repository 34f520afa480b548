#pragma once

#include <QDateTime>
#include <QString>

namespace Collector {

// One record as captured from a site link, before it is stored.
struct CapturedRecord {
    QString siteId;       // three digits, or empty for a link that gives none
    QString data;         // the record, any characters
    QDateTime captured;   // when the record was received
    bool operator==(const CapturedRecord&) const = default;
};

} // namespace Collector
