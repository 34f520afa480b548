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
// from the asking call's on, all of its number of digits, are read by one
// statement when a call outside the window asks, so memory stays flat
// whatever the table's size. A call's cost is that of the lowest ID whose
// DataID is exactly the call ID's decimal digits ("012", " 12" and "12 "
// are not call 12).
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
    // Windows read so far.
    int reads() const { return m_reads; }

    // The last call ID of the window that starts at from: a window's IDs
    // have one number of digits.
    static qint64 windowEnd(qint64 from);
    // The read of the costs of calls [from, last] (IDs of one number of
    // digits), in DataID order and then ID order. DataID's index answers a
    // range of texts between the first ID's digits and the last's; a range
    // also holds the longer texts that begin with its digits, so where calls
    // with longer IDs exist (the highest call ID tells) the window's IDs are
    // listed one by one instead.
    static PagedSelect windowSelect(const SqlDialect& dialect, qint64 from, qint64 last,
                                    std::optional<qint64> highestCall);

private:
    bool load(qint64 from);

    QString m_connection;
    QString m_error;
    std::unique_ptr<RowReader> m_rows;   // kept from window to window with its page arrays
    std::optional<std::optional<qint64>> m_highestCall;   // read with the first window
    qint64 m_from = -1;
    qint64 m_last = -1;
    std::vector<std::optional<QString>> m_costs;   // of IDs m_from + i
    int m_reads = 0;
};

} // namespace Reports
