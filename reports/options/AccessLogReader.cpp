#include "reports/options/AccessLogReader.h"

#include <QElapsedTimer>

#include <utility>

namespace Reports {

namespace {

// How long rows gather before they are sent on: often enough for the list
// to fill smoothly, rarely enough to keep the window's thread free.
constexpr qint64 BatchMs = 50;

} // namespace

bool AccessLogReader::read(const QString& connection, const std::function<bool()>& stopped, QString* error)
{
    QList<AccessLogRow> batch;
    QElapsedTimer gathering;
    gathering.start();
    const bool done = AccessLogService::forEachRow(
        connection, [&](const AccessLogRow& row) {
            batch.append(row);
            if (gathering.hasExpired(BatchMs)) {
                emit rowsRead(std::exchange(batch, {}));
                gathering.restart();
            }
            return !(stopped && stopped());
        },
        error);
    if (!batch.isEmpty())
        emit rowsRead(batch);
    return done;
}

} // namespace Reports
