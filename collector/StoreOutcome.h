#pragma once

#include "collector/CapturedRecord.h"

#include <QList>
#include <QString>

#include <optional>

namespace Collector {

// Settles a store whose outcome is unknown. A server that stalls after it
// received a COMMIT (paused, a long I/O wait) may commit the rows after the
// collector gave up waiting; storing them again from the spool would store
// each line twice. Such rows carry the highest tblrawdata ID before their
// store and the session that sent it. Once that session has ended its
// transaction is final, and the store's rows, if committed, are among the
// rows with a higher ID: only the ones not found there are stored again.
// Rows stored before the store never count, so a line the PBX really sent
// twice is stored twice.
namespace StoreOutcome {

// The Data and Captured values a record is stored with.
QString storedData(const QString& data);
QDateTime storedTime(const QDateTime& captured);

// The server's name for the session of a connection: its id, with the time
// it began where the server reuses ids. Nothing when it cannot be asked.
std::optional<QString> sessionOf(const QString& connection);

// The highest ID in tblrawdata, 0 for none; nothing when it cannot be read.
std::optional<qint64> highestRawId(const QString& connection);

enum class Session { Ended, Running, Unknown };

// Whether a session is still on the server; a running one is asked to end,
// so that the transaction it holds is settled by the next look.
Session endSession(const QString& connection, const QString& session);

// For each of rows (all of one store, after afterId), whether the server
// holds it: rows with the same data, site and capture second are counted
// against the stored rows with a higher ID. Nothing when it cannot be read.
std::optional<QList<bool>> storedRows(const QString& connection, const QList<CapturedRecord>& rows, qint64 afterId);

} // namespace StoreOutcome

} // namespace Collector
