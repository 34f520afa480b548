#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace Collector {

// A store whose outcome is unknown: the connection failed after its COMMIT
// was sent, so the server may hold its rows or not. What settles it later.
struct UnknownOutcome {
    // The tokens the stores that sent the rows wrote to tblrawstores: the
    // rows are stored when one of them is there. More than one where the
    // spool could not be marked again before the rows were sent again.
    QStringList tokens;
    QString session; // the server's name for the session that sent the last of them
    // Marks of earlier versions, which wrote no token: the highest
    // tblrawdata ID before the store; -1 for none.
    qint64 afterId = -1;
    bool operator==(const UnknownOutcome&) const = default;
};

// One record as captured from a site link, before it is stored.
struct CapturedRecord {
    QString siteId;     // three digits, or empty for a link that gives none
    QString data;       // the record, any characters
    QDateTime captured; // when the record was received
    // Set while the record waits in the spool after a store of unknown outcome.
    std::optional<UnknownOutcome> unknown = {};
    bool operator==(const CapturedRecord&) const = default;
};

} // namespace Collector
