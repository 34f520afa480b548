#pragma once

#include "loaders/CallStore.h"
#include "loaders/processor/ParsedCall.h"
#include "loaders/processor/LineParser.h"

#include <QDateTime>
#include <QString>

namespace Processor {

// One tblrawdata row as the frame reads it.
struct RawRow {
    qint64 ID = 0;
    QString Data;
    QString SiteID;
    QDateTime Captured; // when the collector received it; invalid when unknown
};

// What one raw row becomes. Every kind deletes the raw row.
struct RowResult {
    enum class Kind {
        Call,
        Rejected,
        Blank
    };
    Kind kind = Kind::Blank;
    Loaders::CallRecord record; // Call
    QString rejectedText;       // Rejected: the text for tblbaddata, at most 250 characters
};

// The longest text the processor writes to tblbaddata.
inline constexpr int RejectedTextLength = 250;

// The frame's handling of one row: the line without its line end, blank rows,
// the model's cutting, the unanswered-call rule, the column rules, and a row
// whose values cannot be stored (too long for a column) taken as unreadable.
RowResult handleRow(LineParser& parser, const RawRow& row, const SiteSettings& site);

// The raw rows of one site turned into call records and rejected lines, in ID
// order, in batches that each store their rows and delete them in one
// transaction. Only the rows present when the run starts are handled; rows
// that arrive meanwhile wait for the next run.
class ParseLoop {
public:
    ParseLoop(const QString& connection, LineParser& parser, const SiteSettings& site);

    // Rows fetched and stored per batch.
    void setBatchRows(int rows) { m_batchRows = rows; }

    // False on a database failure: the batch in hand and every later row
    // stay in tblrawdata; error() and errorCode() say what failed.
    bool run();

    int calls() const { return m_calls; }
    int rejected() const { return m_rejected; }
    int blanks() const { return m_blanks; }
    QString error() const { return m_error; }
    QString errorCode() const { return m_errorCode; }
    // Where the run's time went. A batch is read and cut while the batch
    // before it is stored: fetch is the time the run waited for both, parse
    // the time it took to hand the cut rows to the store.
    const Loaders::LoadTimes& times() const { return m_times; }

private:
    bool fail(const QString& error, const QString& code = {});
    // The same for a call on connection: where its server did not answer
    // within the connection's limit, the error says so, naming what.
    bool fail(const QString& connection, const QString& what, const QString& error, const QString& code = {});
    void addStoreTimes(const Loaders::LoadTimes& times);

    QString m_connection;
    LineParser& m_parser;
    SiteSettings m_site;
    int m_batchRows = 10000;
    int m_calls = 0;
    int m_rejected = 0;
    int m_blanks = 0;
    QString m_error;
    QString m_errorCode;
    Loaders::LoadTimes m_times;
};

} // namespace Processor
