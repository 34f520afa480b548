#pragma once

#include "reports/options/AccessLogService.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace Reports {

// Reads tbllogging on a job's worker and hands its rows to the access-log
// window's thread through rowsRead, a batch at a time, so the list fills as
// the rows come while the window keeps running.
class AccessLogReader : public QObject {
    Q_OBJECT
public:
    // Reads every row on the connection, sending the rows read so far every
    // 50 ms and the last ones before it returns (also when the read fails
    // part way). Ends early, as done, once stopped() says so. False with a
    // clear text in *error when the read fails.
    bool read(const QString& connection, const std::function<bool()>& stopped, QString* error);

signals:
    // Rows of the access log, in the order the database returns them.
    void rowsRead(const QList<AccessLogRow>& rows);
};

} // namespace Reports
