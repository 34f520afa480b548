#pragma once

#include "collector/CapturedRecord.h"
#include "shared/ServerSessions.h"

#include <QList>
#include <QString>

#include <optional>

namespace Collector {

// Settles a store whose outcome is unknown. A server that stalls after it
// received a COMMIT (paused, a long I/O wait) may commit the rows after the
// collector gave up waiting; storing them again from the spool would store
// each line twice. Every store writes a token of its own to tblrawstores in
// its transaction, and such rows carry the token and the session that sent
// it. Once that session has ended its transaction is final: the token is
// there when the store's rows were stored, whatever became of the rows
// since (the processor deletes them once parsed, a restore numbers them
// anew). A confirmation only reads a token: one deleted while the answer to
// its confirmation was lost would read as a store never committed. A token
// is deleted only once its store counts as done and no spooled row names it.
//
// Rows marked by an earlier version carry the highest tblrawdata ID before
// their store instead: the store's rows, if committed and not processed
// yet, are among the rows with a higher ID.
namespace StoreOutcome {

// The Data and Captured values a record is stored with. Captured is the
// local wall clock at the capture, by the zone WallClock last read.
QString storedData(const QString& data);
QDateTime storedTime(const QDateTime& captured);

// The server's name for the session of a connection, and the end of a
// session (shared/ServerSessions.h).
using ServerSessions::endSession;
using ServerSessions::Session;
using ServerSessions::sessionOf;

// A token for a store, unique to it.
QString newToken();

// The statement that writes a store's token, in the store's transaction.
bool writeToken(const QString& connection, const QString& token, QString* error);

// Whether one of the tokens is in tblrawstores; nothing, with *error saying
// why when given, when it cannot be read.
std::optional<bool> anyTokenStored(const QString& connection, const QStringList& tokens, QString* error = nullptr);

// Tokens one statement deletes at most (SQL Server takes at most 2100 parameters).
constexpr int kTokensPerStatement = 500;

// Deletes the tokens (at most kTokensPerStatement); false, with *error set,
// when the server did not answer that it did. A token left behind is a row
// that nothing reads.
bool forgetTokens(const QString& connection, const QStringList& tokens, QString* error);

// For each of rows (all of one store of an earlier version, after afterId),
// whether the server holds it: rows with the same data, site and capture
// second are counted against the stored rows with a higher ID. Nothing when
// it cannot be read.
std::optional<QList<bool>> storedRows(const QString& connection, const QList<CapturedRecord>& rows, qint64 afterId);

} // namespace StoreOutcome

} // namespace Collector
