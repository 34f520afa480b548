#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <vector>

class RowReader;

namespace Reports {

// The stored costs (tblcostcount) of the calls a run reads in ascending ID
// order, held a window of call IDs at a time: the costs of IDs
// [from, from + Span) are read by one statement when a call outside the
// window asks, so memory stays flat whatever the table's size.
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

private:
    bool load(qint64 from);

    QString m_connection;
    QString m_error;
    std::unique_ptr<RowReader> m_rows;   // kept from window to window with its page arrays
    qint64 m_from = -1;
    std::vector<std::optional<QString>> m_costs;   // of IDs m_from + i
    int m_reads = 0;
};

} // namespace Reports
