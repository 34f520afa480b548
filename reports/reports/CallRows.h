#pragma once

#include "reports/reports/CallColumns.h"
#include "reports/reports/CallStatement.h"
#include "reports/reports/ReportCells.h"
#include "shared/PreparedStatement.h"
#include "shared/RowReader.h"

#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

namespace Reports {

// The calls a report walks, one at a time, in bounded memory where the
// statement allows: a plain selection of tblphonedata (a condition, no
// grouping or ordering of its own) is read in pages by ID; an ordered one
// through RowReader's ordered read (in pages on PostgreSQL); a grouped
// statement (a row per group) forward only, in its own order.
//
//   CallRows calls(connection);
//   if (!calls.open(query)) fail(calls.lastError());
//   while (const std::optional<CallFields> call = calls.next()) use(*call);
//   if (calls.failed()) fail(calls.lastError());
class CallRows {
public:
    // The most calls a page of a paged read holds.
    static constexpr int PageRows = 1000;

    explicit CallRows(const QString& connectionName);

    // The rows of the statement, read the way its parts allow.
    bool open(const CallStatement& statement);
    // The calls that meet condition (empty: every call), in ID order.
    bool openPaged(const QString& condition, const QVariantList& binds);
    // The calls that meet condition in the order orderBy (what follows
    // ORDER BY) gives them.
    bool openOrdered(const QString& condition, const QString& orderBy, const QVariantList& binds);
    // The rows of sql, in the order it gives.
    bool openStatement(const QString& sql, const QVariantList& binds);

    // The next call; nothing after the last one or on a failure.
    std::optional<CallFields> next();
    // Ends the read before the caller ends its transaction (lastError()
    // stays): no page is read after it.
    void close();

    bool failed() const { return !m_error.isEmpty(); }
    QString lastError() const { return m_error; }

private:
    QString m_connection;
    QString m_error;
    std::unique_ptr<RowReader> m_pages;
    std::unique_ptr<PreparedStatement> m_statement;
    std::optional<CallColumns> m_columns;
    // The current call of a paged read: its texts keep their memory from
    // row to row while the caller's copies are gone.
    CallFields m_call;
};

} // namespace Reports
