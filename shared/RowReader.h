#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantList>

#include <memory>
#include <optional>

// A long read in bounded memory: the rows of one select, forward only, in
// pages ordered by a key (or by any ordering: on PostgreSQL through a
// cursor, on MariaDB by keys listed first in that order). Each page is one statement whose rows arrive in a single fetch
// into column arrays bound on the connection's ODBC handle, and the
// statement is closed before the first of its rows is handed out, so the
// caller may run other statements on the same connection between rows.
// Neither the driver nor the reader ever holds more than one page.
//
//   RowReader rows(DbConnection);
//   if (!rows.open({{"ID", "Data"}, "tblrawdata", "SiteID = ?", {site}, {"ID"}}))
//       report(rows.lastError());
//   while (rows.next()) use(rows.integer(0), rows.text(1));
//   if (rows.failed()) report(rows.lastError());
struct PagedSelect {
    QStringList columns; // the select list, one expression a column, read in this order
    QString from;        // what follows FROM: a table, or tables joined
    QString where;       // the filter without the word WHERE, '?' for values; empty for every row
    QVariantList binds;  // the values of the filter's placeholders, in order
    // The order of the rows: columns or expressions that are never NULL and
    // together name one row (a table's ID; "Date, Time, ID"). Rows come in
    // ascending order of them. Without keys the select is one statement,
    // read in blocks in the server's order, open while its rows are read:
    // for small tables only (the driver may hold its whole result), and a
    // value longer than 4096 characters fails the read.
    QStringList keys;
    // An order of its own (what follows ORDER BY: any expressions, DESC,
    // NULLs), for a select no keys can page: the rows come exactly in the
    // order this one statement gives. Keys still name each row (to read a
    // long value again) and are not part of the order. On PostgreSQL the
    // statement is a cursor the server holds (WITH HOLD, so it outlives a
    // commit of the caller's transaction), fetched a page at a time and
    // closed when the read ends or is left. On MariaDB a single key of a
    // plain name, a whole number, is listed first in the statement's order
    // (a number a row held in the client) and the rows are read by key a
    // page at a time. Elsewhere, or where MariaDB cannot list the keys so,
    // it is one statement read in blocks, open while its rows are read: the
    // driver may hold its whole result.
    QString orderBy = {};
};

class RowReader {
public:
    explicit RowReader(const QString& connectionName);
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // Reads the first page; false with lastError() set when the connection
    // is not open or the server refuses the select.
    bool open(const PagedSelect& select);
    // Makes the next row current; false after the last row or on a failure
    // (failed() tells which). A connection closed while the reader is open
    // takes the reader's statement with it: the read fails at its next page.
    bool next();
    // Ends the read; a cursor it holds on the server is closed.
    void close();

    bool failed() const { return !m_error.isEmpty(); }
    QString lastError() const { return m_error; }

    int columnCount() const;
    bool isNull(int column) const;
    // The value as text, as the driver renders it (NULL gives empty text).
    // The view stays valid until the next call of next().
    QStringView text(int column) const;
    QString string(int column) const { return text(column).toString(); }
    // The value's UTF-8 bytes as the driver gave them, without decoding them,
    // where the connection reads texts as UTF-8 and the value fits its
    // array; std::nullopt otherwise (text() has it). NULL gives a null view
    // (isNull()), an empty value an empty view that is not null, so one
    // call tells the two apart. Valid until the next call of next().
    std::optional<QByteArrayView> utf8(int column) const;
    // An integer value (0 with *ok false when the text is not one).
    qint64 integer(int column, bool* ok = nullptr) const;

    // Most rows a page holds (the row width may allow fewer); for tests
    // that need several pages from a few rows.
    void setMostRowsPerPage(int rows);
    // Most keys one statement lists for an ordered read on MariaDB; for
    // tests that need several lists from a few rows.
    void setMostKeysPerList(qint64 keys);

    // A read by keys, of keys listed first or through a cursor reads its
    // next pages on a worker while the caller works through the current
    // one, so that the server's work and the caller's overlap (a read by
    // keys on PostgreSQL only where its pages come as rows' texts). The caller may still run other statements
    // on the connection between rows, in its transaction, through
    // PreparedStatement, Recordset or another RowReader (each takes the
    // connection's turn, see ConnectionTurn: such a statement waits for the
    // page in flight); a statement run on the connection any other way
    // between rows must take the turn itself. The caller must not close the
    // connection while the reader is open. A read in one statement is not
    // read ahead.
    void setReadAhead(bool on);

private:
    struct Page;
    struct Ahead;
    bool fail(const QString& text);
    bool readPage();
    bool settlePage();
    bool readLongValues();
    void startReadAhead();
    bool takeReadAhead();

    QString m_connection;
    QString m_error;
    std::unique_ptr<Page> m_page;
    bool m_readAhead = false;
    std::unique_ptr<Ahead> m_ahead; // after m_page: its worker ends before the current page goes
};
