#pragma once

#include "shared/RowReader.h"
#include "shared/SqlDialect.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

namespace Reports {

// The stored costs (tblcostcount) of the calls a run reads in ascending ID
// order, held a window of call IDs at a time: the costs of up to Span IDs
// from the asking call's on, all of its number of digits, so memory stays
// flat whatever the table's size. A call's cost is that of the lowest ID
// whose DataID is exactly the call ID's decimal digits ("012", " 12" and
// "12 " are not call 12).
//
// The windows of one number of digits come from one read of the DataID
// texts from the first asking call's on, in pages its reader reads ahead
// while the run works (a call far past the last window starts the read
// again from there). Where longer call IDs could fall in that range of
// texts, each window's IDs are listed and read by a statement of its own.
//
//   StoredCostWindow window(connection);
//   std::optional<QString> cost = window.cost(u"1234");   // the first stored cost of call 1234
//   if (window.failed()) fail(window.lastError());
class StoredCostWindow {
public:
    static constexpr qint64 Span = 2000;

    explicit StoredCostWindow(const QString& connectionName);
    ~StoredCostWindow();

    // The first stored cost (the lowest ID) of the call; nothing when it has none.
    std::optional<QString> cost(QStringView dataId);

    bool failed() const { return !m_error.isEmpty(); }
    QString lastError() const { return m_error; }
    // Reads begun so far: one for the windows of one number of digits read
    // as a range, one for each window read as a list.
    int reads() const { return m_reads; }

    // The last call ID of the window that starts at from: a window's IDs
    // have one number of digits.
    static qint64 windowEnd(qint64 from);
    // The last call ID with as many digits as from.
    static qint64 lastOfItsDigits(qint64 from);
    // The read of the costs of calls [from, last] (IDs of one number of
    // digits), in DataID order and then ID order, paged by both: the range
    // of DataID texts between the first ID's digits and the last's (which
    // also holds the shorter IDs' texts that sort between them, a tenth as
    // many, left to the caller to skip: a filter on the text's length would
    // hide the range from PostgreSQL's estimates, which then sorts the whole
    // range for every page). A range also holds the longer texts that begin
    // with its digits, so where calls with longer IDs exist (the highest
    // call ID tells) the window's IDs are listed one by one instead.
    static PagedSelect windowSelect(const SqlDialect& dialect, qint64 from, qint64 last,
                                    std::optional<qint64> highestCall);

private:
    bool load(qint64 from);
    bool readRange(const SqlDialect& dialect);
    bool readList(const SqlDialect& dialect);
    // Keeps the current row's cost as the call's, if it is the window's
    // call's first.
    void hold(std::optional<qint64> id, const RowReader& rows);
    bool failRead(const RowReader& rows);

    QString m_connection;
    QString m_error;
    std::optional<std::optional<qint64>> m_highestCall;   // read with the first window
    qint64 m_from = -1;
    qint64 m_last = -1;
    std::vector<std::optional<QString>> m_costs;   // of IDs m_from + i
    int m_reads = 0;

    // The read of a range of DataID texts, from window to window.
    std::unique_ptr<RowReader> m_range;
    bool m_rangeOpen = false;
    qint64 m_rangeNext = -1;    // the first call ID the range's windows have not held
    qint64 m_rangeLast = -1;    // the range's last call ID
    qsizetype m_rangeDigits = 0;   // the digits of its IDs
    bool m_rangeEnded = false;  // its last row is read
    bool m_rowWaiting = false;  // the range's current row belongs to a later window
    // The read of a window's IDs listed, with its page arrays.
    std::unique_ptr<RowReader> m_list;
};

} // namespace Reports
