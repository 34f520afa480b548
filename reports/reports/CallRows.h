#pragma once

#include "reports/reports/CallColumns.h"
#include "reports/reports/CallFields.h"
#include "reports/reports/CallStatement.h"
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
// through RowReader's ordered read (in pages on PostgreSQL and MariaDB); a grouped
// statement (a row per group) forward only, in its own order.
//
//   CallRows calls(connection);
//   if (!calls.open(query)) fail(calls.lastError());
//   while (const CallFields* call = calls.next()) use(*call);
//   if (calls.failed()) fail(calls.lastError());
class CallRows {
public:
    // The most calls a page of a paged read holds.
    static constexpr int PageRows = 1000;

    // fields: the table the read selects, finds and fills the fields by.
    explicit CallRows(const QString& connectionName, CallFieldTable fields = CallFieldColumns);

    // Reads only these fields in a paged or ordered read (fewer values for
    // the server to send and the driver to convert); the others are the
    // empty text. Every field unless told. Set before opening. An ordering
    // that names columns by their place reads every field: its places are
    // those of SELECT * FROM tblphonedata.
    void readOnly(const QList<CallField>& fields) { m_fields = fields; }

    // The rows of the statement, read the way its parts allow.
    bool open(const CallStatement& statement);
    // The calls that meet condition (empty: every call), in ID order.
    bool openPaged(const QString& condition, const QVariantList& binds);
    // The calls that meet condition in the order orderBy (what follows
    // ORDER BY) gives them.
    bool openOrdered(const QString& condition, const QString& orderBy, const QVariantList& binds);
    // The rows of sql, in the order it gives.
    bool openStatement(const QString& sql, const QVariantList& binds);

    // The next call; null after the last one or on a failure. It stays as
    // it is until the next call of next(): each read overwrites the same
    // fields, so a row costs no copy of its values.
    const CallFields* next();
    // Ends the read before the caller ends its transaction (lastError()
    // stays): no page is read after it.
    void close();

    bool failed() const { return !m_error.isEmpty(); }
    QString lastError() const { return m_error; }

private:
    QString m_connection;
    CallFieldTable m_table;
    QString m_error;
    std::unique_ptr<RowReader> m_pages;
    std::unique_ptr<PreparedStatement> m_statement;
    std::optional<CallColumns> m_columns;
    QList<CallField> m_fields; // the fields a paged read reads; empty for every one
    QList<CallField> m_read;   // the fields of the paged read, in the order of its columns (null: none)
    // The current call: the texts of a paged read keep their memory from
    // row to row unless the caller holds copies of them.
    CallFields m_call;
};

} // namespace Reports
