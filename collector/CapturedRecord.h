#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace Collector {

// A store whose outcome is unknown: the connection failed after its COMMIT
// was sent, so the server may hold its rows or not. What settles it later.
struct UnknownOutcome {
    qint64 afterId = 0;   // the highest tblrawdata ID before the store
    QString session;      // the server's name for the session that sent it
    bool operator==(const UnknownOutcome&) const = default;
};

// One record as captured from a site link, before it is stored.
struct CapturedRecord {
    QString siteId;       // three digits, or empty for a link that gives none
    QString data;         // the record, any characters
    QDateTime captured;   // when the record was received
    // Set while the record waits in the spool after a store of unknown outcome.
    std::optional<UnknownOutcome> unknown = {};
    bool operator==(const CapturedRecord&) const = default;
};

} // namespace Collector
