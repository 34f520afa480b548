#pragma once

#include "shared/DatabaseSettings.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Monitor {

// The realtime view's source: the tblrawdata rows it has not listed yet.
// It remembers the highest ID listed and asks for the rows above it in ID
// order, so rows that arrive after the processor has deleted listed ones
// are listed at once. The connection stays open between reads; one that
// fails is opened again at the next read.
class RawLineFeed {
public:
    struct Read {
        bool ok = false;
        QStringList lines; // the new rows' Data, in ID order, line ends cut
        QString error;     // what failed, when not ok (no password in it)
    };

    RawLineFeed(DatabaseSettings settings, QString connectionName);
    ~RawLineFeed();
    RawLineFeed(const RawLineFeed&) = delete;
    RawLineFeed& operator=(const RawLineFeed&) = delete;

    Read readNew();
    std::optional<qint64> lastId() const { return m_lastId; }

private:
    bool ensureOpen(QString* error);

    DatabaseSettings m_settings;
    QString m_connection;
    bool m_open = false;
    std::optional<qint64> m_lastId;
};

} // namespace Monitor
