#pragma once

#include "shared/ConnectionTurn.h"
#include "shared/RowReader.h"
#include "shared/SqlDialect.h"
#include "shared/WorkAhead.h"

#include <QHash>
#include <QPointer>
#include <QSqlDriver>
#include <QStringDecoder>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The row reader's insides, shared by its files: the page of rows it reads
// (its statements and paging in RowReaderStatements.cpp, its values in
// RowReaderValues.cpp), the pages read ahead (RowReaderAhead.cpp), and the
// ODBC statement and listed keys they use.

namespace RowReading {

// Characters a value keeps in its column array; a longer value is read
// again by itself (rare: long raw records, notes).
constexpr int InlineChars = 4096;
// Characters reserved for a value that is not text (numbers, dates).
constexpr int OtherChars = 64;
// Bytes of column arrays a page may take, and the most rows it holds.
constexpr qint64 PageBytes = 32 * 1024 * 1024;
constexpr int DefaultMostRows = 5000;
// Bytes a row's text first has on PostgreSQL (see Page::packed), and the
// most it may grow to before the read goes back to a value a column.
constexpr int FirstRowTextBytes = 1024;
constexpr int MostRowTextBytes = 64 * 1024;

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the ODBC wide characters are UTF-16");

inline const QString NotOpen = QStringLiteral("The database connection is not open.");

inline bool isText(SQLSMALLINT type)
{
    switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return true;
    default:
        return false;
    }
}

inline bool isInteger(SQLSMALLINT type)
{
    return type == SQL_INTEGER || type == SQL_SMALLINT || type == SQL_TINYINT || type == SQL_BIGINT;
}

// The driver's reasons for the last failure on a handle.
QString diagnostic(SQLSMALLINT handleType, SQLHANDLE handle);

// A value bound to a '?' of a statement: its buffer lives as long as the binding.
struct Parameter {
    std::u16string text;
    QByteArray utf8;
    qint64 integer = 0;
    double number = 0;
    SQLLEN indicator = 0;
};

// The ODBC handle of a Qt connection's driver; none when it is not open.
SQLHDBC driverHandle(const QSqlDriver* driver);

// One statement handle on a Qt connection's ODBC handle. Closing the
// connection frees its statements with it, so the handle is used and freed
// only while the connection it was made on is open; after that it is
// forgotten.
struct Statement {
    SQLHSTMT handle = SQL_NULL_HSTMT;
    bool wide = true;
    std::optional<SqlDialect> dialect; // the server's, which decides how a statement is run
    std::vector<Parameter> parameters;
    QPointer<QSqlDriver> driver;
    SQLHDBC connection = SQL_NULL_HDBC;

    ~Statement() { reset(); }
    bool onOpenConnection() const
    {
        return handle != SQL_NULL_HSTMT && connection != SQL_NULL_HDBC && driverHandle(driver) == connection;
    }
    void reset()
    {
        if (onOpenConnection()) {
            const ConnectionTurn turn(driver);
            SQLFreeHandle(SQL_HANDLE_STMT, handle);
        }
        handle = SQL_NULL_HSTMT;
    }
    bool allocate(QSqlDriver* on, SQLHDBC dbc, const std::optional<SqlDialect>& server)
    {
        reset();
        driver = on;
        connection = dbc;
        dialect = server;
        const ConnectionTurn turn(on);
        return SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &handle));
    }
    // A statement read forward only, its texts wide or not.
    bool allocateForward(QSqlDriver* on, SQLHDBC dbc, const std::optional<SqlDialect>& server, bool wideTexts)
    {
        if (!allocate(on, dbc, server))
            return false;
        wide = wideTexts;
        SQLSetStmtAttr(handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
        return true;
    }
    QString error() const { return diagnostic(SQL_HANDLE_STMT, handle); }
    // Binds values in order and runs sql: prepared apart where the server's
    // statements of its kind are (SqlDialect::preparesApart), else at once.
    bool execute(const QString& sql, const QVariantList& values);
};

// An ordered read on MariaDB. Its driver holds a whole result in the client
// (the no-cache bit is not in the connection's OPTION), so the rows' keys
// are listed first, in the order of the statement, and the rows are then
// read by key a page at a time and handed out in the listed order: the
// client holds a number a row, not the row.
//
// The list comes from the ordered select itself, as it would be sent whole,
// made a derived table whose keys the server joins into one text:
//   SELECT COUNT(*), GROUP_CONCAT(key) FROM (SELECT key FROM
//     (<the select> LIMIT <all>) AS sorted LIMIT <from>, <count>) AS listed
// MariaDB materialises an ordered derived table with a LIMIT by running
// that select with its own plan and sort (a LIMIT of 2^64-1 is none), and
// the outer selects read it back in the order it was written. So the keys
// come exactly in the order the statement gives, rows that tie in every
// term of the ordering included: MariaDB's sort is not stable, and which of
// two such rows comes first depends on its plan and sort buffer, so no
// other statement would give the same order. A chunk holds up to ChunkKeys
// keys (and the first of the next chunk's, if any), a text well within the
// server's 16 MB packet (the session's limit on a joined text is raised for
// the list, and put back after it); a larger
// list runs the select again for each chunk, which in the caller's snapshot
// gives the same order again. Where the server cannot list the keys so (an
// older server, a smaller packet), the read is the one statement, held
// whole. The pages re-apply the filter, as paged reads do: in the caller's
// snapshot they find every listed row as it was listed; outside one, a row
// changed meanwhile comes as it is now, and one deleted or no longer
// meeting the filter is passed over.
struct ListedKeys {
    static constexpr qint64 ChunkKeys = 1000000;
    qint64 chunkKeys = ChunkKeys; // keys a chunk lists

    // Shared by the pages of the read, also those read ahead.
    std::shared_ptr<const std::vector<qint64>> keys = std::make_shared<const std::vector<qint64>>();
    size_t next = 0;      // the first key no page has read yet
    bool refused = false; // the server could not list them (an older server, a packet too small): read whole

    // One key of a plain name: its values are whole numbers, and the
    // derived table names its column after it.
    static bool canList(const PagedSelect& select);

    // Lists the keys of orderedSql's rows (key names one of its columns) in
    // its order. False with refused set when the server cannot list them
    // so; with error set as well when the connection failed under it.
    bool read(QSqlDriver* driver, SQLHDBC connection, const QString& orderedSql, const QString& key,
              const QVariantList& binds, QString* error);

    static bool readChunks(Statement& list, const QString& orderedSql, const QString& key, const QVariantList& binds,
                           qint64 chunkKeys, std::vector<qint64>& keys);

    // Appends the keys of the fetched row's text, read in pieces.
    static bool readChunk(SQLHSTMT handle, std::vector<qint64>& keys);
};

} // namespace RowReading

struct RowReader::Page {
    // How the rows are read: in pages by their keys; through a cursor on the
    // server; by their keys listed first in the order of their own (see
    // ListedKeys); or as one statement read in blocks.
    enum class Mode {
        Keys,
        Cursor,
        Listed,
        Single
    };

    // A column of the rows. A wide connection's values are UTF-16; a narrow
    // connection's are UTF-8 bytes as fetched, decoded when they are read.
    struct Column {
        SQLSMALLINT type = SQL_UNKNOWN_TYPE;
        int width = 0;                      // characters a value holds, its terminator included
        int byteWidth = 0;                  // a narrow connection's bytes a value holds, its terminator included
        size_t indicatorAt = 0;             // where in a row its indicator is: bytes of the value, or SQL_NULL_DATA
        size_t valueAt = 0;                 // and its value
        mutable std::vector<QChar> decoded; // the value of decodedRow
        mutable int decodedRow = -1;
        bool plain = false; // of a type isPlainType() names
    };
    // A value split out of a row's text: its bytes (in the fetched arrays or
    // in unquoted) and their count, or SQL_NULL_DATA.
    struct Value {
        const char* bytes = nullptr;
        SQLLEN length = SQL_NULL_DATA;
    };

    SQLHDBC connection = SQL_NULL_HDBC;
    bool wide = true;
    std::optional<SqlDialect> dialect;
    PagedSelect select;
    QStringList extraKeys;       // the keys that are not in the select list, read after it
    std::vector<int> keyColumns; // the column each key's value is read from
    int mostRows = RowReading::DefaultMostRows;
    int rows = 0; // rows a page holds
    RowReading::Statement statement;
    std::vector<Column> columns; // the select list, then the extra keys
    // The page's rows, bound row by row: a row's indicators and values lie
    // side by side, so that reading a row touches a few neighbouring memory
    // pages, not one for each column. Kept from page to page and from one
    // read to the next, grown only when a read needs more, and never
    // cleared: a fetch writes the values and indicators of its rows, and
    // nothing beyond them is read.
    std::unique_ptr<char[]> arrays;
    size_t arrayBytes = 0;
    size_t rowBytes = 0; // the bytes of a row in them
    SQLULEN fetched = 0;
    int current = -1;
    bool lastPage = false;
    QVariantList lastKeys;             // the keys of the page's last row
    QHash<qint64, QString> longValues; // row * columns + column: values longer than their array
    // On PostgreSQL the driver's work per value (its copy of each value
    // from the server's result, the conversion into the array and the free)
    // is most of a long read's time. So after the first page (from the
    // first, through a cursor), when every column is of a plain type, a
    // page's rows come as one value each, the
    // server's text of the row, ROW(...)::text, such as (1,abc,,"a, b","")
    // for 1, abc, NULL, "a, b" and an empty text. It is split here into the
    // values the columns would have given.
    bool packed = false;
    bool mayPack = false;                            // the next page may be read so
    int packedBytes = RowReading::FirstRowTextBytes; // a row's text slot, its terminator included
    size_t packedRowBytes = 0;
    std::vector<Value> values;      // row * columns + column, of a packed page
    std::vector<char> unquoted;     // the quoted values that held a doubled character
    std::list<QByteArray> longRows; // a cursor page's texts longer than their slots
    mutable QStringDecoder utf8{QStringDecoder::Utf8, QStringConverter::Flag::Stateless};
    QString cursor;                // the name of the cursor the server holds for the read, if any
    QString readAheadCursor;       // the read's cursor, which a page read ahead fetches from and leaves open
    RowReading::ListedKeys listed; // an ordered read's keys, on MariaDB
    std::vector<int> order;        // a listed page's rows in the listed order
    size_t listedKeys = 0;         // the keys a listed page reads
    bool reordered = false;        // whether the page's rows go by order

    ~Page() { closeCursor(); }

    int shown() const { return int(select.columns.size()); }

    // The rows the page hands out, and where the n-th of them was fetched.
    int count() const { return reordered ? int(order.size()) : int(fetched); }
    int at(int n) const { return reordered ? order[size_t(n)] : n; }

    // Its statements and paging (RowReaderStatements.cpp).

    // The rows of the next n listed keys, in any order.
    QString listedSql(size_t n) const;

    // Puts the fetched rows in the order of the n keys from listed.next on;
    // a key whose row is gone (deleted, or no longer meeting the filter,
    // outside the caller's snapshot) is passed over.
    void putInListedOrder(size_t n);

    Mode mode() const;

    // A key that stands in the select list is read there, not a second time
    // (a server sends, and compresses, every column of every row); the
    // others are read after it.
    void placeKeys();

    QString sql(bool first) const;

    // Declares the read's cursor: named apart from every other read's, so a
    // cursor some other read left can never clash with it. Every row of it
    // is read, so it is planned for all of them as the statement alone
    // would be (a sort), not for its first few (an index walked row by row).
    bool declareCursor(QString* error);

    // Closes the read's cursor. One a rollback of the transaction that
    // declared it has taken already is refused; the driver rolls back only
    // that statement, and the caller's transaction goes on.
    void closeCursor();

    // Rows after the last one read: "k1 > ?", or for several keys
    // "k1 >= ? AND ((k1 > ?) OR (k1 = ? AND k2 > ?) ...)": the first key's
    // bound lets every server seek on it, and PostgreSQL then reads on from
    // there instead of sorting the rest of the read for each page.
    // A whole-number key stands in the text as its digits (it came from the
    // server as a number), so a read without values of its own needs no
    // parameters, and its pages go by the servers' simple query protocol.
    QString afterKeys() const;

    // The values of the placeholders afterKeys() leaves.
    QVariantList afterKeyValues() const;

    // Runs the page's statement (or fetches from its cursor) and fetches its
    // rows; false with *error set when the server or the driver refuses.
    bool fetch(Mode mode, bool first, QString* error);

    bool refused(QString* error, const QString& text = {}) const;

    // Makes this page ready to read the rows after keys in model's read by
    // keys (or, in a listed read, the keys from listedNext on): the same
    // select and columns, packed as model's pages are. Its statement is its
    // own, allocated beforehand on the same connection.
    bool follow(const Page& model, const QVariantList& keys, size_t listedNext);

    // Takes model's select, columns and packing, and pages on after keys.
    void readAs(const Page& model, const QVariantList& keys);

    // After a fetch: whether the page is the last, and the keys of its last
    // row, to page on from. The statement is closed.
    bool finish(QString* error);

    // A value longer than its array, read whole by itself: the row named by
    // its keys.
    bool readLongValue(int row, int column, QString* error);

    // Its values: the arrays they are fetched into, and their texts (RowReaderValues.cpp).

    const char* valueBytes(int row, int column) const;

    SQLLEN indicator(int row, int column) const;

    bool null(int row, int column) const { return indicator(row, column) == SQL_NULL_DATA; }

    // Whether the value is longer than its column's array holds. Such a
    // value came cut, unless the page came as rows' texts.
    bool longerThanArray(int row, int column) const;

    bool cut(int row, int column) const { return !packed && longerThanArray(row, column); }

    QStringView view(int row, int column) const;

    // A narrow value that fits its bytes as UTF-16, kept until another row's
    // value of the column is read.
    QStringView decode(int row, int column) const;

    QVariant keyValue(int row, int column) const;

    // Sizes the arrays from the first page's columns and binds them.
    bool bind();

    static size_t aligned(size_t bytes) { return (bytes + alignof(SQLLEN) - 1) / alignof(SQLLEN) * alignof(SQLLEN); }

    // Sizes a page for rows of that many bytes.
    void reserveRows(size_t bytesPerRow);

    // Whether pages after the first may come as a row's text: on PostgreSQL
    // read as UTF-8 bytes, paged or through a cursor, every column of a plain
    // type and a plain expression.
    bool packable() const;

    bool bindArrays();

    // A fetch fills a page's rows, each of that many bytes.
    bool fetchRowsOf(size_t bytesPerRow);

    // A row's text in one slot: its indicator, then its bytes.
    bool bindPacked();

    // Splits the fetched rows' texts into their values: 0 when done; the
    // bytes a slot needs when a text was longer than its slot; -1 when a
    // text is not a row of the read's columns. A cursor's rows cannot be
    // fetched again, so a text of one longer than its slot is read whole
    // from the driver's copy of the page instead.
    int split();

    // A fetched row's text whole, read again from the driver's copy of the
    // page; none when the driver cannot give it.
    std::optional<QByteArray> wholeRowText(SQLULEN row) const;

    // A row's text as PostgreSQL writes it into count values; false when it
    // is not one. An empty field is NULL; a value that is empty or holds a
    // comma, parenthesis, quote, backslash or space is quoted, its quotes and
    // backslashes doubled, and such a value is written undone at out.
    static bool splitRow(const char* text, SQLLEN length, Value* values, size_t count, char*& out);
};

// The pages after the current one, read on a worker while the caller works
// through the current one: into the pages the reader has read through, at
// most two ahead, until the last page or a failure. The worker takes the
// connection's turn for each page (see ConnectionTurn).
struct RowReader::Ahead {
    // Starts reading after current, a page of a read by keys, of a listed
    // read or through a cursor (which the read ahead then holds).
    explicit Ahead(Page& current);
    // Stops the worker once the page in hand is read; a page of its own
    // closes the cursor as it goes.
    ~Ahead();

    // Whether a worker reads the pages (it had pages to read into).
    bool running() const { return pages.has_value(); }

    Page model;                                            // the read's select and columns
    QSqlDriver* driver = nullptr;                          // whose connection's turn a page takes
    QString cursor;                                        // the read's cursor, closed when the read ahead ends
    QVariantList keys;                                     // the keys of the last page read, to page on from
    size_t listedNext = 0;                                 // the first listed key no page has read yet
    bool last = false;                                     // the last page is read
    QString error;                                         // why a page could not be read
    std::optional<WorkAhead<std::unique_ptr<Page>>> pages; // last: its worker ends first

    // Reads the next page into page (a new one when none is spare); false
    // after the last page or on a failure (error says why).
    bool read(std::unique_ptr<Page>& page);
    // A page with a statement of its own on the read's connection; none
    // when the driver refuses one.
    std::unique_ptr<Page> newPage() const;
};
