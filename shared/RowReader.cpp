#include "shared/RowReader.h"

#include "shared/ConnectionTurn.h"
#include "shared/Database.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringDecoder>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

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

const QString NotOpen = QStringLiteral("The database connection is not open.");

// The driver allocates each page's result and frees it again after the
// page's fetch. With the C library's default thresholds that memory goes
// back to the system after every page (and a large block is mapped and
// unmapped each time), and every page faults it in again: a system call,
// fresh pages and a flush of the address caches of every core the process
// runs on, for each page. Freed memory up to these sizes is kept for the
// next page instead; a process never keeps more than it once used.
void keepFreedMemoryForTheNextPage()
{
    static const bool kept = [] {
        constexpr int Bytes = 32 * 1024 * 1024;
        return mallopt(M_MMAP_THRESHOLD, Bytes) == 1 && mallopt(M_TRIM_THRESHOLD, Bytes) == 1;
    }();
    Q_UNUSED(kept);
}

bool isText(SQLSMALLINT type)
{
    switch (type) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR:
    case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR:
        return true;
    default:
        return false;
    }
}

bool isInteger(SQLSMALLINT type)
{
    return type == SQL_INTEGER || type == SQL_SMALLINT || type == SQL_TINYINT || type == SQL_BIGINT;
}

QString diagnostic(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QStringList texts;
    for (SQLSMALLINT record = 1; record <= 3; ++record) {
        SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[SQL_MAX_MESSAGE_LENGTH] = {};
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, record, state, &native, message,
                                          SQLSMALLINT(std::size(message)), &length)))
            break;
        texts.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(message)).simplified());
    }
    return texts.isEmpty() ? QStringLiteral("The database driver gave no reason.") : texts.join(QLatin1Char(' '));
}

// PostgreSQL types whose value the server writes into a row's text exactly
// as the driver hands it over alone: texts, whole numbers (the driver
// names a numbered key's type "serial") and times without a zone.
bool isPlainType(QStringView name)
{
    for (const char* plain :
         {"varchar", "char", "bpchar", "text", "int2", "int4", "int8", "serial", "bigserial", "timestamp"}) {
        if (name.compare(QLatin1String(plain), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// A value bound to a '?' of a statement: its buffer lives as long as the binding.
struct Parameter {
    std::u16string text;
    QByteArray utf8;
    qint64 integer = 0;
    double number = 0;
    SQLLEN indicator = 0;
};

bool isNullValue(const QVariant& value)
{
    return value.isNull() || (value.metaType().id() == QMetaType::QString && value.toString().isNull());
}

// Texts go as UTF-16 to a driver that takes them (wide), else as UTF-8,
// the way Qt's ODBC driver binds them on that connection.
SQLRETURN bindParameter(SQLHSTMT statement, SQLUSMALLINT index, const QVariant& value, bool wide, Parameter& p)
{
    switch (value.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::Bool:
        p.integer = value.toLongLong();
        p.indicator = 0;
        return SQLBindParameter(statement, index, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &p.integer,
                                0, &p.indicator);
    case QMetaType::Double: case QMetaType::Float:
        p.number = value.toDouble();
        p.indicator = 0;
        return SQLBindParameter(statement, index, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &p.number, 0,
                                &p.indicator);
    default:
        break;
    }
    if (isNullValue(value)) {
        p.indicator = SQL_NULL_DATA;
        return SQLBindParameter(statement, index, SQL_PARAM_INPUT, wide ? SQL_C_WCHAR : SQL_C_CHAR, SQL_VARCHAR, 1,
                                0, nullptr, 0, &p.indicator);
    }
    if (!wide) {
        p.utf8 = value.toString().toUtf8();
        p.indicator = SQLLEN(p.utf8.size());
        return SQLBindParameter(statement, index, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                std::max<SQLULEN>(SQLULEN(p.utf8.size()), 1), 0, p.utf8.data(), p.indicator,
                                &p.indicator);
    }
    p.text = value.toString().toStdU16String();
    p.indicator = SQLLEN(p.text.size() * sizeof(char16_t));
    return SQLBindParameter(statement, index, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_VARCHAR,
                            std::max<SQLULEN>(p.text.size(), 1), 0, p.text.data(), p.indicator, &p.indicator);
}

// The ODBC handle of a Qt connection's driver; none when it is not open.
SQLHDBC driverHandle(const QSqlDriver* driver)
{
    if (!driver || !driver->isOpen())
        return SQL_NULL_HDBC;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || handle.metaType().sizeOf() != sizeof(SQLHANDLE))
        return SQL_NULL_HDBC;
    return *static_cast<const SQLHANDLE*>(handle.constData());
}

// One statement handle on a Qt connection's ODBC handle. Closing the
// connection frees its statements with it, so the handle is used and freed
// only while the connection it was made on is open; after that it is
// forgotten.
struct Statement {
    SQLHSTMT handle = SQL_NULL_HSTMT;
    bool wide = true;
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
    bool allocate(QSqlDriver* on, SQLHDBC dbc)
    {
        reset();
        driver = on;
        connection = dbc;
        const ConnectionTurn turn(on);
        return SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &handle));
    }
    // A statement read forward only, its texts wide or not.
    bool allocateForward(QSqlDriver* on, SQLHDBC dbc, bool wideTexts)
    {
        if (!allocate(on, dbc))
            return false;
        wide = wideTexts;
        SQLSetStmtAttr(handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
        return true;
    }
    QString error() const { return diagnostic(SQL_HANDLE_STMT, handle); }
    // Binds values in order and runs sql.
    bool execute(const QString& sql, const QVariantList& values)
    {
        SQLFreeStmt(handle, SQL_RESET_PARAMS);
        parameters.assign(values.size(), Parameter{});
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (!SQL_SUCCEEDED(bindParameter(handle, SQLUSMALLINT(i + 1), values.at(i), wide, parameters[size_t(i)])))
                return false;
        }
        SQLRETURN r = SQL_ERROR;
        if (!wide && isAscii(sql)) {
            // The same bytes in any character set: handed over as they are,
            // where the driver manager would convert a wide text character
            // by character (long for a long IN list).
            QByteArray text = sql.toLatin1();
            r = SQLExecDirect(handle, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size()));
        } else {
            std::u16string text = sql.toStdU16String();
            r = SQLExecDirectW(handle, reinterpret_cast<SQLWCHAR*>(text.data()), SQLINTEGER(text.size()));
        }
        return SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
    }
};

// The ODBC handle of an open Qt connection, and whether its texts are read
// wide (UTF-16) or as UTF-8 bytes: bytes from a driver without wide
// characters (PostgreSQL's ANSI driver), and from MariaDB's, which hands
// over UTF-8 as stored but converts each wide value through iconv.
SQLHDBC connectionHandle(const QString& name, const std::optional<SqlDialect>& dialect, bool* wide,
                         QSqlDriver** driverOut)
{
    const QSqlDatabase db = QSqlDatabase::database(name, false);
    QSqlDriver* driver = db.driver();
    if (!db.isOpen() || !driver || qstrcmp(driver->metaObject()->className(), "QODBCDriver") != 0)
        return SQL_NULL_HDBC;
    *wide = driver->hasFeature(QSqlDriver::Unicode) && dialect && dialect->server() != SqlDialect::Server::MySql;
    *driverOut = driver;
    return driverHandle(driver);
}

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
    qint64 chunkKeys = ChunkKeys;   // keys a chunk lists

    // Shared by the pages of the read, also those read ahead.
    std::shared_ptr<const std::vector<qint64>> keys = std::make_shared<const std::vector<qint64>>();
    size_t next = 0;        // the first key no page has read yet
    bool refused = false;   // the server could not list them (an older server, a packet too small): read whole

    // One key of a plain name: its values are whole numbers, and the
    // derived table names its column after it.
    static bool canList(const PagedSelect& select)
    {
        static const QRegularExpression plain(QStringLiteral("^[`\"]?\\w+[`\"]?$"));
        static const QRegularExpression alias(QStringLiteral("\\bAS\\b"), QRegularExpression::CaseInsensitiveOption);
        if (select.keys.size() != 1 || !plain.match(select.keys.first().trimmed()).hasMatch())
            return false;
        return std::none_of(select.columns.begin(), select.columns.end(),
                            [](const QString& column) { return column.contains(alias); });
    }

    // Lists the keys of orderedSql's rows (key names one of its columns) in
    // its order. False with refused set when the server cannot list them
    // so; with error set as well when the connection failed under it.
    bool read(QSqlDriver* driver, SQLHDBC connection, const QString& orderedSql, const QString& key,
              const QVariantList& binds, QString* error)
    {
        keys = std::make_shared<const std::vector<qint64>>();
        next = 0;
        Statement list;
        list.wide = false;
        if (!list.allocate(driver, connection)) {
            *error = diagnostic(SQL_HANDLE_DBC, connection);
            return false;
        }
        // The session's limit on a joined text, raised for the list and put back after it.
        qint64 limit = 0;
        if (!list.execute(QStringLiteral("SELECT @@SESSION.group_concat_max_len"), {})
            || !SQL_SUCCEEDED(SQLFetch(list.handle))
            || !SQL_SUCCEEDED(SQLGetData(list.handle, 1, SQL_C_SBIGINT, &limit, 0, nullptr))) {
            refused = true;
            return false;
        }
        SQLFreeStmt(list.handle, SQL_CLOSE);
        if (!list.execute(QStringLiteral("SET SESSION group_concat_max_len = 4294967295"), {})) {
            refused = true;
            return false;
        }
        auto listed = std::make_shared<std::vector<qint64>>();
        const bool read = readChunks(list, orderedSql, key, binds, chunkKeys, *listed);
        keys = std::move(listed);
        SQLFreeStmt(list.handle, SQL_CLOSE);
        if (!list.execute(QStringLiteral("SET SESSION group_concat_max_len = %1").arg(limit), {}))
            *error = list.error();
        refused = !read;
        return read && error->isEmpty();
    }

    static bool readChunks(Statement& list, const QString& orderedSql, const QString& key, const QVariantList& binds,
                           qint64 chunkKeys, std::vector<qint64>& keys)
    {
        for (qint64 from = 0;; from += chunkKeys) {
            const QString sql = QStringLiteral(
                                    "SELECT COUNT(*), GROUP_CONCAT(%1 SEPARATOR ',') FROM (SELECT %1 FROM "
                                    "(%2 LIMIT 18446744073709551615) AS sorted LIMIT %3, %4) AS listed")
                                    .arg(key, orderedSql)
                                    .arg(from)
                                    .arg(chunkKeys + 1);
            qint64 count = 0;
            if (!list.execute(sql, binds) || !SQL_SUCCEEDED(SQLFetch(list.handle))
                || !SQL_SUCCEEDED(SQLGetData(list.handle, 1, SQL_C_SBIGINT, &count, 0, nullptr)))
                return false;
            const size_t before = keys.size();
            const bool whole = count == 0 || readChunk(list.handle, keys);
            SQLFreeStmt(list.handle, SQL_CLOSE);
            // A text the server cut short (its packet) lists fewer.
            if (!whole || qint64(keys.size() - before) != count)
                return false;
            // A key past the chunk tells that another chunk follows, so a
            // list of a whole number of chunks ends without an empty one.
            if (count <= chunkKeys)
                return true;
            keys.pop_back();
        }
    }

    // Appends the keys of the fetched row's text, read in pieces.
    static bool readChunk(SQLHSTMT handle, std::vector<qint64>& keys)
    {
        std::vector<char> piece(64 * 1024);
        qint64 number = 0;
        bool inNumber = false;
        for (;;) {
            SQLLEN bytes = 0;
            const SQLRETURN r = SQLGetData(handle, 2, SQL_C_CHAR, piece.data(), SQLLEN(piece.size()), &bytes);
            if (r == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(r) || bytes == SQL_NULL_DATA)
                return false;
            // Without the terminator the piece ends with.
            const SQLLEN room = SQLLEN(piece.size()) - 1;
            const SQLLEN length = bytes == SQL_NO_TOTAL || bytes > room ? room : bytes;
            for (SQLLEN i = 0; i < length; ++i) {
                const char c = piece[size_t(i)];
                if (c >= '0' && c <= '9') {
                    number = number * 10 + (c - '0');
                    inNumber = true;
                } else if (c == ',' && inNumber) {
                    keys.push_back(number);
                    number = 0;
                    inNumber = false;
                } else {
                    return false;   // not a list of whole numbers
                }
            }
            if (r == SQL_SUCCESS)
                break;
        }
        if (inNumber)
            keys.push_back(number);
        return true;
    }
};

} // namespace

struct RowReader::Page {
    // How the rows are read: in pages by their keys; through a cursor on the
    // server; by their keys listed first in the order of their own (see
    // ListedKeys); or as one statement read in blocks.
    enum class Mode { Keys, Cursor, Listed, Single };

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
        bool plain = false;                 // of a type isPlainType() names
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
    QStringList extraKeys;                  // the keys that are not in the select list, read after it
    std::vector<int> keyColumns;            // the column each key's value is read from
    int mostRows = DefaultMostRows;
    int rows = 0;                           // rows a page holds
    Statement statement;
    std::vector<Column> columns;            // the select list, then the extra keys
    // The page's rows, bound row by row: a row's indicators and values lie
    // side by side, so that reading a row touches a few neighbouring memory
    // pages, not one for each column. Kept from page to page and from one
    // read to the next, grown only when a read needs more, and never
    // cleared: a fetch writes the values and indicators of its rows, and
    // nothing beyond them is read.
    std::unique_ptr<char[]> arrays;
    size_t arrayBytes = 0;
    size_t rowBytes = 0;                    // the bytes of a row in them
    SQLULEN fetched = 0;
    int current = -1;
    bool lastPage = false;
    QVariantList lastKeys;                  // the keys of the page's last row
    QHash<qint64, QString> longValues;      // row * columns + column: values longer than their array
    // On PostgreSQL the driver's work per value (its copy of each value
    // from the server's result, the conversion into the array and the free)
    // is most of a long read's time. So after the first page (from the
    // first, through a cursor), when every column is of a plain type, a
    // page's rows come as one value each, the
    // server's text of the row, ROW(...)::text, such as (1,abc,,"a, b","")
    // for 1, abc, NULL, "a, b" and an empty text. It is split here into the
    // values the columns would have given.
    bool packed = false;
    bool mayPack = false;                   // the next page may be read so
    int packedBytes = FirstRowTextBytes;    // a row's text slot, its terminator included
    size_t packedRowBytes = 0;
    std::vector<Value> values;              // row * columns + column, of a packed page
    std::vector<char> unquoted;             // the quoted values that held a doubled character
    std::list<QByteArray> longRows;         // a cursor page's texts longer than their slots
    mutable QStringDecoder utf8{QStringDecoder::Utf8, QStringConverter::Flag::Stateless};
    QString cursor;                         // the name of the cursor the server holds for the read, if any
    QString readAheadCursor;                // the read's cursor, which a page read ahead fetches from and leaves open
    ListedKeys listed;                      // an ordered read's keys, on MariaDB
    std::vector<int> order;                 // a listed page's rows in the listed order
    size_t listedKeys = 0;                  // the keys a listed page reads
    bool reordered = false;                 // whether the page's rows go by order

    ~Page() { closeCursor(); }

    int shown() const { return int(select.columns.size()); }

    // The rows the page hands out, and where the n-th of them was fetched.
    int count() const { return reordered ? int(order.size()) : int(fetched); }
    int at(int n) const { return reordered ? order[size_t(n)] : n; }

    // The rows of the next n listed keys, in any order.
    QString listedSql(size_t n) const
    {
        QStringList list = select.columns;
        list += extraKeys;
        QStringList numbers;
        for (size_t i = listed.next; i < listed.next + n; ++i)
            numbers.append(QString::number((*listed.keys)[i]));
        if (numbers.isEmpty())
            numbers.append(QStringLiteral("NULL"));
        QString sql = QStringLiteral("SELECT ") + list.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
            + select.from + QStringLiteral(" WHERE ");
        if (!select.where.trimmed().isEmpty())
            sql += QLatin1Char('(') + select.where + QStringLiteral(") AND ");
        return sql + select.keys.first() + QStringLiteral(" IN (") + numbers.join(QLatin1Char(',')) + QLatin1Char(')');
    }

    // Puts the fetched rows in the order of the n keys from listed.next on;
    // a key whose row is gone (deleted, or no longer meeting the filter,
    // outside the caller's snapshot) is passed over.
    void putInListedOrder(size_t n)
    {
        const int column = keyColumns.front();
        columns[size_t(column)].decodedRow = -1;   // a row of the page before
        std::vector<std::pair<qint64, int>> byKey;
        byKey.reserve(size_t(fetched));
        for (int row = 0; row < int(fetched); ++row)
            byKey.emplace_back(view(row, column).toLongLong(), row);
        columns[size_t(column)].decodedRow = -1;
        std::sort(byKey.begin(), byKey.end());
        order.clear();
        for (size_t i = listed.next; i < listed.next + n; ++i) {
            const qint64 key = (*listed.keys)[i];
            const auto found = std::lower_bound(byKey.begin(), byKey.end(), std::pair<qint64, int>(key, -1));
            if (found != byKey.end() && found->first == key)
                order.push_back(found->second);
        }
        reordered = true;
        listed.next += n;
    }

    Mode mode() const
    {
        if (!select.orderBy.trimmed().isEmpty()) {
            if (dialect && dialect->server() == SqlDialect::Server::PostgreSql)
                return Mode::Cursor;
            return listed.refused || !ListedKeys::canList(select) ? Mode::Single : Mode::Listed;
        }
        return select.keys.isEmpty() ? Mode::Single : Mode::Keys;
    }

    // A key that stands in the select list is read there, not a second time
    // (a server sends, and compresses, every column of every row); the
    // others are read after it.
    void placeKeys()
    {
        extraKeys.clear();
        keyColumns.clear();
        for (const QString& key : select.keys) {
            const qsizetype at = select.columns.indexOf(key);
            keyColumns.push_back(at >= 0 ? int(at) : shown() + int(extraKeys.size()));
            if (at < 0)
                extraKeys.append(key);
        }
    }

    QString sql(bool first) const
    {
        QStringList list = select.columns;
        list += extraKeys;
        QString rest = packed ? QStringLiteral("ROW(") + list.join(QStringLiteral(", ")) + QStringLiteral(")::text")
                              : list.join(QStringLiteral(", "));
        rest += QStringLiteral(" FROM ") + select.from;
        QStringList conditions;
        if (!select.where.trimmed().isEmpty())
            conditions.append(QLatin1Char('(') + select.where + QLatin1Char(')'));
        if (!first && mode() == Mode::Keys)
            conditions.append(afterKeys());
        if (!conditions.isEmpty())
            rest += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
        if (mode() != Mode::Keys) {
            if (!select.orderBy.trimmed().isEmpty())
                rest += QStringLiteral(" ORDER BY ") + select.orderBy.trimmed();
            return QStringLiteral("SELECT ") + rest;
        }
        rest += QStringLiteral(" ORDER BY ") + select.keys.join(QStringLiteral(", "));
        return dialect->selectFirst(rows, rest);
    }

    // Declares the read's cursor: named apart from every other read's, so a
    // cursor some other read left can never clash with it. Every row of it
    // is read, so it is planned for all of them as the statement alone
    // would be (a sort), not for its first few (an index walked row by row).
    bool declareCursor(QString* error)
    {
        static std::atomic<quint64> reads{0};
        const QString name = QStringLiteral("orvane_rows_%1").arg(++reads);
        if (!statement.execute(QStringLiteral("SET cursor_tuple_fraction = 1"), {})) {
            *error = statement.error();
            return false;
        }
        const bool declared = statement.execute(
            QStringLiteral("DECLARE %1 NO SCROLL CURSOR WITH HOLD FOR %2").arg(name, sql(true)), select.binds);
        if (declared)
            cursor = name;
        else
            *error = statement.error();
        statement.execute(QStringLiteral("RESET cursor_tuple_fraction"), {});
        return declared;
    }

    // Closes the read's cursor. One a rollback of the transaction that
    // declared it has taken already is refused; the driver rolls back only
    // that statement, and the caller's transaction goes on.
    void closeCursor()
    {
        if (cursor.isEmpty())
            return;
        const QString name = std::exchange(cursor, QString());
        if (!statement.onOpenConnection())
            return;
        const ConnectionTurn turn(statement.driver);
        SQLFreeStmt(statement.handle, SQL_CLOSE);
        statement.execute(QStringLiteral("CLOSE ") + name, {});
        SQLFreeStmt(statement.handle, SQL_CLOSE);
    }

    // Rows after the last one read: "k1 > ?", or for several keys
    // "k1 >= ? AND ((k1 > ?) OR (k1 = ? AND k2 > ?) ...)": the first key's
    // bound lets every server seek on it, and PostgreSQL then reads on from
    // there instead of sorting the rest of the read for each page.
    // A whole-number key stands in the text as its digits (it came from the
    // server as a number), so a read without values of its own needs no
    // parameters, and its pages go by the servers' simple query protocol.
    QString afterKeys() const
    {
        const auto key = [this](qsizetype k, const char* comparison) {
            const QVariant& value = lastKeys.at(k);
            return select.keys.at(k) + QLatin1String(comparison)
                + (value.metaType().id() == QMetaType::LongLong ? QString::number(value.toLongLong())
                                                                 : QStringLiteral("?"));
        };
        QStringList alternatives;
        for (qsizetype i = 0; i < select.keys.size(); ++i) {
            QStringList parts;
            for (qsizetype j = 0; j < i; ++j)
                parts.append(key(j, " = "));
            parts.append(key(i, " > "));
            alternatives.append(QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')'));
        }
        const QString after = QLatin1Char('(') + alternatives.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        return select.keys.size() > 1 ? key(0, " >= ") + QStringLiteral(" AND ") + after : after;
    }

    // The values of the placeholders afterKeys() leaves.
    QVariantList afterKeyValues() const
    {
        QVariantList values;
        if (lastKeys.size() > 1 && lastKeys.at(0).metaType().id() != QMetaType::LongLong)
            values.append(lastKeys.at(0));
        for (qsizetype i = 0; i < lastKeys.size(); ++i) {
            for (qsizetype j = 0; j <= i; ++j) {
                if (lastKeys.at(j).metaType().id() != QMetaType::LongLong)
                    values.append(lastKeys.at(j));
            }
        }
        return values;
    }

    const char* valueBytes(int row, int column) const
    {
        if (packed)
            return values[size_t(row) * columns.size() + size_t(column)].bytes;
        return arrays.get() + size_t(row) * rowBytes + columns[size_t(column)].valueAt;
    }

    SQLLEN indicator(int row, int column) const
    {
        if (packed)
            return values[size_t(row) * columns.size() + size_t(column)].length;
        SQLLEN value = 0;
        std::memcpy(&value, arrays.get() + size_t(row) * rowBytes + columns[size_t(column)].indicatorAt, sizeof value);
        return value;
    }

    bool null(int row, int column) const { return indicator(row, column) == SQL_NULL_DATA; }

    // Whether the value is longer than its column's array holds. Such a
    // value came cut, unless the page came as rows' texts.
    bool longerThanArray(int row, int column) const
    {
        const Column& c = columns[size_t(column)];
        const SQLLEN bytes = indicator(row, column);
        return bytes == SQL_NO_TOTAL
            || bytes > (wide ? SQLLEN((c.width - 1) * sizeof(char16_t)) : SQLLEN(c.byteWidth - 1));
    }

    bool cut(int row, int column) const { return !packed && longerThanArray(row, column); }

    QStringView view(int row, int column) const
    {
        const Column& c = columns[size_t(column)];
        const SQLLEN bytes = indicator(row, column);
        if (bytes == SQL_NULL_DATA)
            return {};
        if (cut(row, column)) {
            const auto found = longValues.constFind(qint64(row) * qint64(columns.size()) + column);
            if (found != longValues.constEnd())
                return *found;
        }
        if (!wide)
            return decode(row, column);
        const qsizetype length = std::min<qsizetype>(bytes / qsizetype(sizeof(char16_t)), c.width - 1);
        return QStringView(reinterpret_cast<const char16_t*>(valueBytes(row, column)), length);
    }

    // A narrow value that fits its bytes as UTF-16, kept until another row's
    // value of the column is read.
    QStringView decode(int row, int column) const
    {
        const Column& c = columns[size_t(column)];
        const qsizetype length = qsizetype(indicator(row, column));
        if (c.decodedRow != row) {
            // Never more characters than bytes.
            c.decoded.resize(size_t(length));
            const char* const bytes = valueBytes(row, column);
            // Most values are plain ASCII, one character a byte: widened
            // here, as the decoder's call costs more than such a value.
            QChar* const out = c.decoded.data();
            unsigned char high = 0;
            for (qsizetype i = 0; i < length; ++i) {
                const auto b = static_cast<unsigned char>(bytes[i]);
                high |= b;
                out[i] = QChar(char16_t(b));
            }
            if (high >= 0x80) {
                const QByteArrayView in(bytes, length);
                c.decoded.resize(size_t(utf8.appendToBuffer(c.decoded.data(), in) - c.decoded.data()));
            }
            c.decodedRow = row;
        }
        return QStringView(c.decoded.data(), qsizetype(c.decoded.size()));
    }

    QVariant keyValue(int row, int column) const
    {
        const QString text = view(row, column).toString();
        if (isInteger(columns[size_t(column)].type)) {
            bool ok = false;
            const qint64 number = text.toLongLong(&ok);
            if (ok)
                return number;
        }
        return text;
    }

    // Sizes the arrays from the first page's columns and binds them.
    bool bind()
    {
        SQLSMALLINT count = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(statement.handle, &count)))
            return false;
        columns.assign(size_t(count), Column{});
        for (SQLSMALLINT i = 0; i < count; ++i) {
            Column& c = columns[size_t(i)];
            SQLWCHAR name[256];
            SQLSMALLINT nameLength = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            if (!SQL_SUCCEEDED(SQLDescribeColW(statement.handle, SQLUSMALLINT(i + 1), name, SQLSMALLINT(std::size(name)),
                                               &nameLength, &c.type, &size, &digits, &nullable)))
                return false;
            SQLWCHAR typeName[64] = {};
            SQLSMALLINT typeNameBytes = 0;
            c.plain = SQL_SUCCEEDED(SQLColAttributeW(statement.handle, SQLUSMALLINT(i + 1), SQL_DESC_TYPE_NAME, typeName,
                                                     SQLSMALLINT(sizeof typeName), &typeNameBytes, nullptr))
                && isPlainType(QStringView(reinterpret_cast<const char16_t*>(typeName)));
            const qint64 chars = isText(c.type) ? (size == 0 ? InlineChars : std::min<qint64>(qint64(size), InlineChars))
                                                : OtherChars;
            c.width = int(chars) + 1;
            // UTF-8 takes up to three bytes for a character of UTF-16's one.
            c.byteWidth = wide ? 0 : int(chars) * 3 + 1;
        }
        // A row: the indicators (they need SQLLEN's alignment), then the
        // values, padded so that the next row's indicators are aligned too.
        size_t at = 0;
        for (Column& c : columns) {
            c.indicatorAt = at;
            at += sizeof(SQLLEN);
        }
        for (Column& c : columns) {
            c.valueAt = at;
            at += wide ? size_t(c.width) * sizeof(char16_t) : size_t(c.byteWidth);
        }
        rowBytes = aligned(at);
        mayPack = packable();
        return true;
    }

    static size_t aligned(size_t bytes) { return (bytes + alignof(SQLLEN) - 1) / alignof(SQLLEN) * alignof(SQLLEN); }

    // Sizes a page for rows of that many bytes.
    void reserveRows(size_t bytesPerRow)
    {
        rows = int(std::clamp<qint64>(PageBytes / qint64(bytesPerRow), 1, mostRows));
        const size_t needed = size_t(rows) * bytesPerRow;
        if (needed > arrayBytes) {
            arrays.reset();
            arrays = std::make_unique_for_overwrite<char[]>(needed);
            arrayBytes = needed;
        }
    }

    // Whether pages after the first may come as a row's text: on PostgreSQL
    // read as UTF-8 bytes, paged or through a cursor, every column of a plain
    // type and a plain expression.
    bool packable() const
    {
        if (wide || !dialect || dialect->server() != SqlDialect::Server::PostgreSql || mode() == Mode::Single)
            return false;
        // An ordering by a column's place in the select list needs the list.
        if (mode() == Mode::Cursor && SqlDialect::ordersByPlace(select.orderBy))
            return false;
        static const QRegularExpression alias(QStringLiteral("\\bAS\\b"), QRegularExpression::CaseInsensitiveOption);
        for (const QString& expression : select.columns + select.keys) {
            if (expression.contains(alias))
                return false;
        }
        return std::all_of(columns.begin(), columns.end(), [](const Column& c) { return c.plain; });
    }

    bool bindArrays()
    {
        reserveRows(rowBytes);
        SQLFreeStmt(statement.handle, SQL_UNBIND);
        char* const first = arrays.get();
        for (size_t i = 0; i < columns.size(); ++i) {
            const Column& c = columns[i];
            auto* const indicator = reinterpret_cast<SQLLEN*>(first + c.indicatorAt);
            const SQLRETURN r = wide
                ? SQLBindCol(statement.handle, SQLUSMALLINT(i + 1), SQL_C_WCHAR, first + c.valueAt,
                             SQLLEN(c.width * sizeof(char16_t)), indicator)
                : SQLBindCol(statement.handle, SQLUSMALLINT(i + 1), SQL_C_CHAR, first + c.valueAt,
                             SQLLEN(c.byteWidth), indicator);
            if (!SQL_SUCCEEDED(r))
                return false;
        }
        return fetchRowsOf(rowBytes);
    }

    // A fetch fills a page's rows, each of that many bytes.
    bool fetchRowsOf(size_t bytesPerRow)
    {
        return SQL_SUCCEEDED(SQLSetStmtAttr(statement.handle, SQL_ATTR_ROW_BIND_TYPE,
                                            reinterpret_cast<SQLPOINTER>(SQLULEN(bytesPerRow)), 0))
            && SQL_SUCCEEDED(SQLSetStmtAttr(statement.handle, SQL_ATTR_ROW_ARRAY_SIZE,
                                            reinterpret_cast<SQLPOINTER>(SQLULEN(rows)), 0))
            && SQL_SUCCEEDED(SQLSetStmtAttr(statement.handle, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
    }

    // A row's text in one slot: its indicator, then its bytes.
    bool bindPacked()
    {
        packedRowBytes = aligned(sizeof(SQLLEN) + size_t(packedBytes));
        reserveRows(packedRowBytes);
        SQLFreeStmt(statement.handle, SQL_UNBIND);
        char* const first = arrays.get();
        return SQL_SUCCEEDED(SQLBindCol(statement.handle, 1, SQL_C_CHAR, first + sizeof(SQLLEN), SQLLEN(packedBytes),
                                        reinterpret_cast<SQLLEN*>(first)))
            && fetchRowsOf(packedRowBytes);
    }

    // Splits the fetched rows' texts into their values: 0 when done; the
    // bytes a slot needs when a text was longer than its slot; -1 when a
    // text is not a row of the read's columns. A cursor's rows cannot be
    // fetched again, so a text of one longer than its slot is read whole
    // from the driver's copy of the page instead.
    int split()
    {
        const size_t count = columns.size();
        size_t total = 0;
        SQLLEN longest = 0;
        for (SQLULEN row = 0; row < fetched; ++row) {
            SQLLEN length = 0;
            std::memcpy(&length, arrays.get() + row * packedRowBytes, sizeof length);
            if (length < 0)
                return -1;
            longest = std::max(longest, length);
            total += size_t(length);
        }
        if (longest > packedBytes - 1 && mode() != Mode::Cursor)
            return int(std::min<SQLLEN>(longest + 1, MostRowTextBytes + 1));
        values.resize(size_t(fetched) * count);
        // Never more bytes than the texts hold.
        if (unquoted.size() < total)
            unquoted.resize(total);
        char* out = unquoted.data();
        longRows.clear();
        for (SQLULEN row = 0; row < fetched; ++row) {
            const char* const slot = arrays.get() + row * packedRowBytes;
            const char* text = slot + sizeof(SQLLEN);
            SQLLEN length = 0;
            std::memcpy(&length, slot, sizeof length);
            if (length > packedBytes - 1) {
                const std::optional<QByteArray> whole = wholeRowText(row);
                if (!whole || whole->size() != length)
                    return -1;
                text = longRows.emplace_back(*whole).constData();
            }
            if (!splitRow(text, length, &values[row * count], count, out))
                return -1;
        }
        return 0;
    }

    // A fetched row's text whole, read again from the driver's copy of the
    // page; none when the driver cannot give it.
    std::optional<QByteArray> wholeRowText(SQLULEN row) const
    {
        if (!SQL_SUCCEEDED(SQLSetPos(statement.handle, SQLSETPOSIROW(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
            return std::nullopt;
        QByteArray whole;
        std::vector<char> chunk(static_cast<size_t>(MostRowTextBytes));
        for (;;) {
            SQLLEN bytes = 0;
            const SQLRETURN r = SQLGetData(statement.handle, 1, SQL_C_CHAR, chunk.data(), SQLLEN(chunk.size()), &bytes);
            if (r == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(r) || bytes == SQL_NULL_DATA)
                return std::nullopt;
            // Without the terminator a piece ends with.
            const SQLLEN room = SQLLEN(chunk.size()) - 1;
            whole.append(chunk.data(), qsizetype(bytes == SQL_NO_TOTAL || bytes > room ? room : bytes));
            if (r == SQL_SUCCESS)
                break;
        }
        return whole;
    }

    // A row's text as PostgreSQL writes it into count values; false when it
    // is not one. An empty field is NULL; a value that is empty or holds a
    // comma, parenthesis, quote, backslash or space is quoted, its quotes and
    // backslashes doubled, and such a value is written undone at out.
    static bool splitRow(const char* text, SQLLEN length, Value* values, size_t count, char*& out)
    {
        if (length < 2 || text[0] != '(' || text[length - 1] != ')')
            return false;
        const char* at = text + 1;
        const char* const end = text + length - 1;   // the closing parenthesis
        for (size_t i = 0; i < count; ++i) {
            if (i > 0) {
                if (at >= end || *at != ',')
                    return false;
                ++at;
            }
            if (at < end && *at == '"') {
                const char* const start = ++at;
                while (at < end && *at != '"' && *at != '\\')
                    ++at;
                if (at >= end)
                    return false;
                if (*at == '"' && at[1] != '"') {   // at[1] is at most the closing parenthesis
                    values[i] = {start, SQLLEN(at - start)};
                    ++at;
                    continue;
                }
                char* const first = out;
                std::memcpy(out, start, size_t(at - start));
                out += at - start;
                for (;;) {
                    if (at >= end)
                        return false;
                    if (*at == '\\' || (*at == '"' && at[1] == '"')) {
                        if (at + 1 >= end)
                            return false;
                        *out++ = at[1];
                        at += 2;
                    } else if (*at == '"') {
                        ++at;
                        break;
                    } else {
                        *out++ = *at++;
                    }
                }
                values[i] = {first, SQLLEN(out - first)};
            } else {
                const char* const start = at;
                at = std::find(at, end, ',');
                values[i] = at == start ? Value{} : Value{start, SQLLEN(at - start)};
            }
        }
        return at == end;
    }

    // Runs the page's statement (or fetches from its cursor) and fetches its
    // rows; false with *error set when the server or the driver refuses.
    bool fetch(Mode mode, bool first, QString* error)
    {
        for (;;) {
            if (mode == Mode::Cursor) {
                const QString& from = cursor.isEmpty() ? readAheadCursor : cursor;
                if (!statement.execute(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(rows).arg(from), {}))
                    return refused(error);
            } else if (mode == Mode::Listed) {
                listedKeys = std::min(size_t(rows), listed.keys->size() - listed.next);
                if (!statement.execute(listedSql(listedKeys), select.binds))
                    return refused(error);
            } else if (first || mode == Mode::Keys) {
                QVariantList values = select.binds;
                if (!first)
                    values += afterKeyValues();
                if (!statement.execute(sql(first), values))
                    return refused(error);
            }
            if (first && mode != Mode::Cursor && (!bind() || !bindArrays()))
                return refused(error);
            // Rows wider than the first page's guess: that page again, as many keys as it holds.
            if (mode == Mode::Listed && listedKeys > size_t(rows)) {
                SQLFreeStmt(statement.handle, SQL_CLOSE);
                continue;
            }
            const SQLRETURN r = SQLFetch(statement.handle);
            if (r == SQL_NO_DATA)
                fetched = 0;
            else if (!SQL_SUCCEEDED(r))
                return refused(error);
            // Only a page read by its keys is ever asked for again.
            const int needed = packed ? split() : 0;
            if (needed == 0)
                break;
            if (mode == Mode::Cursor)
                return refused(error, QStringLiteral("A row the server sent could not be read."));
            // The page again: with a slot that holds its longest text, or,
            // past the most a slot may hold, a value a column from here on.
            SQLFreeStmt(statement.handle, SQL_CLOSE);
            fetched = 0;
            packed = needed > 0 && needed <= MostRowTextBytes;
            if (packed)
                packedBytes = int(std::bit_ceil(unsigned(needed)));
            if (!(packed ? bindPacked() : bindArrays()))
                return refused(error);
        }
        return true;
    }

    bool refused(QString* error, const QString& text = {}) const
    {
        *error = text.isEmpty() ? statement.error() : text;
        return false;
    }

    // Makes this page ready to read the rows after keys in model's read by
    // keys (or, in a listed read, the keys from listedNext on): the same
    // select and columns, packed as model's pages are. Its statement is its
    // own, allocated beforehand on the same connection.
    bool follow(const Page& model, const QVariantList& keys, size_t listedNext)
    {
        readAs(model, keys);
        listed.next = listedNext;
        return packed ? bindPacked() : bindArrays();
    }

    // Takes model's select, columns and packing, and pages on after keys.
    void readAs(const Page& model, const QVariantList& keys)
    {
        select = model.select;
        extraKeys = model.extraKeys;
        keyColumns = model.keyColumns;
        mostRows = model.mostRows;
        columns = model.columns;
        rowBytes = model.rowBytes;
        dialect = model.dialect;
        wide = model.wide;
        connection = model.connection;
        lastKeys = keys;
        listed = model.listed;
        readAheadCursor = model.readAheadCursor;
        order.clear();
        reordered = false;
        packed = model.packed || model.mayPack;
        packedBytes = model.packedBytes;
        mayPack = false;
        fetched = 0;
        current = -1;
        lastPage = false;
        longValues.clear();
    }

    // After a fetch: whether the page is the last, and the keys of its last
    // row, to page on from. The statement is closed.
    bool finish(QString* error)
    {
        if (mode() == Mode::Listed) {
            putInListedOrder(listedKeys);
            lastPage = listed.next >= listed.keys->size();
        } else {
            lastPage = fetched < SQLULEN(rows);
        }
        if (mode() != Mode::Single || lastPage)
            SQLFreeStmt(statement.handle, SQL_CLOSE);
        if (lastPage)
            closeCursor();
        for (Column& c : columns)
            c.decodedRow = -1;
        const int last = int(fetched) - 1;
        if (last < 0)
            return true;
        lastKeys.clear();
        for (qsizetype k = 0; mode() == Mode::Keys && k < select.keys.size(); ++k) {
            const int column = keyColumns[size_t(k)];
            // Whichever way the page came, so that a read pages the same rows.
            if (longerThanArray(last, column)) {
                *error = QStringLiteral("The key %1 is too long to page by.").arg(select.keys.at(k));
                return false;
            }
            lastKeys.append(keyValue(last, column));
        }
        return true;
    }

    // A value longer than its array, read whole by itself: the row named by
    // its keys.
    bool readLongValue(int row, int column, QString* error)
    {
        Statement single;
        single.wide = wide;
        if (!single.allocate(statement.driver, connection)) {
            *error = diagnostic(SQL_HANDLE_DBC, connection);
            return false;
        }
        QString where = select.where.trimmed().isEmpty() ? QString() : QLatin1Char('(') + select.where + QStringLiteral(") AND ");
        QVariantList values = select.binds;
        QStringList equal;
        for (qsizetype k = 0; k < select.keys.size(); ++k) {
            // A key cut short names no row (and its text is not all there).
            if (cut(row, keyColumns[size_t(k)])) {
                *error = QStringLiteral("The key %1 is too long to page by.").arg(select.keys.at(k));
                return false;
            }
            equal.append(select.keys.at(k) + QStringLiteral(" = ?"));
            values.append(keyValue(row, keyColumns[size_t(k)]));
        }
        const QString expression = column < shown() ? select.columns.at(column) : extraKeys.at(column - shown());
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                                .arg(expression, select.from, where, equal.join(QStringLiteral(" AND ")));
        if (!single.execute(sql, values) || !SQL_SUCCEEDED(SQLFetch(single.handle))) {
            *error = single.error();
            return false;
        }
        const SQLSMALLINT target = wide ? SQL_C_WCHAR : SQL_C_CHAR;
        const SQLLEN unit = wide ? SQLLEN(sizeof(char16_t)) : 1;
        QByteArray whole;
        std::vector<char> chunk(size_t(InlineChars * 4 + 4));
        for (;;) {
            SQLLEN bytes = 0;
            const SQLRETURN r = SQLGetData(single.handle, 1, target, chunk.data(), SQLLEN(chunk.size()), &bytes);
            if (r == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(r)) {
                *error = single.error();
                return false;
            }
            if (bytes == SQL_NULL_DATA)
                break;
            // Without the terminator the piece ends with.
            const SQLLEN room = SQLLEN(chunk.size()) - unit;
            whole.append(chunk.data(), qsizetype(bytes == SQL_NO_TOTAL || bytes > room ? room : bytes));
            if (r == SQL_SUCCESS)
                break;
        }
        const QString value = wide ? QString(reinterpret_cast<const QChar*>(whole.constData()), whole.size() / 2)
                                   : QString::fromUtf8(whole);
        longValues.insert(qint64(row) * qint64(columns.size()) + column, value);
        return true;
    }
};

// The pages after the current one, read on a worker while the caller works
// through the current one. The worker reads one page after another into
// the pages the reader has read through, and stops when none is free, at
// the last page or on a failure. A page is the worker's until it is taken.
// It takes the connection's turn for each page (see ConnectionTurn).
struct RowReader::Ahead {
    static constexpr int Pages = 2;   // pages read ahead at most

    Page model;                       // the read's select and columns
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::unique_ptr<Page>> ready;   // read, in the read's order
    std::vector<std::unique_ptr<Page>> spare;  // to read into
    QString error;
    bool ended = false;                         // the last page is read, or a read failed
    bool stopping = false;
    const QSqlDriver* driver = nullptr;         // whose connection's turn a page takes
    QString cursor;                             // the read's cursor, closed when the read ahead ends
    std::thread worker;

    // Starts reading after current, a page of a read by keys, of a listed
    // read or through a cursor (which the read ahead then holds).
    explicit Ahead(Page& current) : driver(current.statement.driver.data()), cursor(std::exchange(current.cursor, {}))
    {
        model.readAs(current, {});
        model.readAheadCursor = cursor;
        for (int i = 0; i < Pages; ++i) {
            auto page = std::make_unique<Page>();
            if (page->statement.allocateForward(current.statement.driver, current.connection, current.wide))
                spare.push_back(std::move(page));
        }
        if (!spare.empty())
            worker = std::thread([this, keys = current.lastKeys, next = current.listed.next] { run(keys, next); });
    }

    ~Ahead()
    {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        if (worker.joinable())
            worker.join();
        // A page of its own closes the cursor as it goes.
        Page* const closing = !spare.empty() ? spare.front().get() : !ready.empty() ? ready.front().get() : nullptr;
        if (closing)
            closing->cursor = std::exchange(cursor, {});
    }

    bool running() const { return worker.joinable(); }

    void run(QVariantList keys, size_t listedNext)
    {
        for (;;) {
            std::unique_ptr<Page> page;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return stopping || !spare.empty(); });
                if (stopping)
                    return;
                page = std::move(spare.back());
                spare.pop_back();
            }
            QString failure;
            bool read = false;
            {
                const ConnectionTurn turn(driver);
                read = page->follow(model, keys, listedNext)
                    ? page->fetch(page->mode(), false, &failure) && page->finish(&failure)
                    : page->refused(&failure);
            }
            const bool last = read && page->lastPage;
            keys = page->lastKeys;
            listedNext = page->listed.next;
            // A page whose rows were too long for its slots tells the next
            // pages how to come.
            model.packed = page->packed;
            model.packedBytes = page->packedBytes;
            {
                const std::lock_guard lock(mutex);
                if (read) {
                    ready.push_back(std::move(page));
                } else {
                    error = failure;
                    spare.push_back(std::move(page));
                }
                ended = !read || last;
            }
            changed.notify_all();
            if (ended)
                return;
        }
    }

    // The next page read, and the page read through before it to read into
    // again; none after the last page or on a failure (*failure says why).
    std::unique_ptr<Page> take(std::unique_ptr<Page> readThrough, QString* failure)
    {
        std::unique_lock lock(mutex);
        spare.push_back(std::move(readThrough));
        changed.notify_all();
        changed.wait(lock, [this] { return !ready.empty() || ended; });
        if (ready.empty()) {
            *failure = error;
            return nullptr;
        }
        std::unique_ptr<Page> page = std::move(ready.front());
        ready.pop_front();
        return page;
    }
};

RowReader::RowReader(const QString& connectionName) : m_connection(connectionName), m_page(std::make_unique<Page>())
{
    keepFreedMemoryForTheNextPage();
}

RowReader::~RowReader() = default;

bool RowReader::fail(const QString& text)
{
    m_ahead.reset();
    m_error = text;
    m_page->closeCursor();
    m_page->statement.reset();
    m_page->fetched = 0;
    m_page->order.clear();
    m_page->current = -1;
    m_page->lastPage = true;
    return false;
}

void RowReader::setMostRowsPerPage(int rows)
{
    m_page->mostRows = std::max(rows, 1);
}

void RowReader::setMostKeysPerList(qint64 keys)
{
    m_page->listed.chunkKeys = std::max<qint64>(keys, 1);
}

void RowReader::setReadAhead(bool on)
{
    m_readAhead = on;
}

// Starts reading the pages after the current one on a worker: in a read by
// keys (on PostgreSQL one whose pages come as rows' texts), of listed keys
// and through a cursor.
void RowReader::startReadAhead()
{
    Page& p = *m_page;
    if (!m_readAhead || m_ahead || p.lastPage)
        return;
    const bool mariaDb = p.dialect && p.dialect->server() == SqlDialect::Server::MySql;
    const Page::Mode mode = p.mode();
    if (mode == Page::Mode::Single || (mode == Page::Mode::Keys && !mariaDb && !p.packed && !p.mayPack))
        return;
    m_ahead = std::make_unique<Ahead>(p);
    if (!m_ahead->running()) {
        // Each page read on the reader's own turn instead.
        p.cursor = std::exchange(m_ahead->cursor, {});
        m_ahead.reset();
    }
}

// The next page read ahead becomes the current one.
bool RowReader::takeReadAhead()
{
    QString error;
    std::unique_ptr<Page> page = m_ahead->take(std::move(m_page), &error);
    if (!page) {
        m_page = std::make_unique<Page>();
        return fail(error.isEmpty() ? NotOpen : error);
    }
    m_page = std::move(page);
    if (m_page->lastPage)
        m_ahead.reset();
    return m_page->packed || readLongValues();
}

bool RowReader::open(const PagedSelect& select)
{
    m_ahead.reset();
    Page& p = *m_page;
    p.closeCursor();
    m_error.clear();
    p.select = select;
    p.placeKeys();
    p.columns.clear();
    p.fetched = 0;
    p.current = -1;
    p.lastPage = false;
    p.lastKeys.clear();
    p.packed = false;
    p.mayPack = false;
    p.packedBytes = FirstRowTextBytes;
    p.listed = ListedKeys();
    p.order.clear();
    p.reordered = false;
    p.dialect = Database::dialect(m_connection);
    QSqlDriver* driver = nullptr;
    p.connection = connectionHandle(m_connection, p.dialect, &p.wide, &driver);
    if (p.connection == SQL_NULL_HDBC || !p.dialect)
        return fail(NotOpen);
    if (select.columns.isEmpty())
        return fail(QStringLiteral("A read needs its columns."));
    const ConnectionTurn turn(driver);
    if (!p.statement.allocateForward(driver, p.connection, p.wide))
        return fail(diagnostic(SQL_HANDLE_DBC, p.connection));
    return readPage();
}

bool RowReader::readPage()
{
    if (m_ahead)
        return takeReadAhead();
    Page& p = *m_page;
    if (!p.statement.onOpenConnection())
        return fail(NotOpen);
    const ConnectionTurn turn(p.statement.driver);
    const bool first = p.columns.empty();
    p.fetched = 0;
    p.order.clear();
    p.current = -1;
    p.longValues.clear();
    if (first && p.mode() == Page::Mode::Listed) {
        QString error;
        // Refused, the read goes on as one statement.
        if (!p.listed.read(p.statement.driver, p.connection, p.sql(true), p.select.keys.first(), p.select.binds, &error)
            && !error.isEmpty())
            return fail(error);
    }
    const Page::Mode mode = p.mode();
    // The first page's size is known once its columns are described; until
    // then the statement asks for the most a page may hold and the rows
    // beyond the first page are left unread. A cursor is described by a
    // fetch of no rows, so that its first page takes no more than it holds.
    if (first)
        p.rows = p.mostRows;
    if (mode == Page::Mode::Cursor && first) {
        QString error;
        if (!p.declareCursor(&error))
            return fail(error);
        if (!p.statement.execute(QStringLiteral("FETCH FORWARD 0 FROM ") + p.cursor, {}) || !p.bind()
            || !p.bindArrays())
            return fail(p.statement.error());
        SQLFreeStmt(p.statement.handle, SQL_CLOSE);
        // Its rows come as their texts: declared again so.
        if (p.mayPack) {
            p.closeCursor();
            p.packed = true;
            if (!p.declareCursor(&error))
                return fail(error);
        }
    }
    if (p.mayPack) {
        p.mayPack = false;
        p.packed = true;
        if (!p.bindPacked())
            return fail(p.statement.error());
    }
    QString error;
    if (!p.fetch(mode, first, &error))
        return fail(error);
    return settlePage();
}

// The page just fetched: whether it is the last, the keys to page on from,
// and its values longer than their arrays.
bool RowReader::settlePage()
{
    QString error;
    if (!m_page->finish(&error))
        return fail(error);
    // A page that came as rows' texts holds every value whole.
    if (!m_page->packed && !readLongValues())
        return false;
    startReadAhead();
    return true;
}

// Reads the current page's values that are longer than their arrays.
bool RowReader::readLongValues()
{
    Page& p = *m_page;
    QString error;
    // Taken for the first value read again, not for a page without one: a
    // page read ahead would otherwise wait here for the next page in flight.
    std::optional<ConnectionTurn> turn;
    for (int row = 0; row < int(p.fetched) && error.isEmpty(); ++row) {
        for (int column = 0; column < p.shown() && error.isEmpty(); ++column) {
            if (p.null(row, column) || !p.cut(row, column))
                continue;
            // A read without keys cannot find its row again.
            if (p.select.keys.isEmpty()) {
                error = QStringLiteral("A value of %1 is longer than %2 characters.")
                            .arg(p.select.columns.at(column))
                            .arg(InlineChars);
            } else {
                if (!turn)
                    turn.emplace(p.statement.driver);
                p.readLongValue(row, column, &error);
            }
        }
    }
    // Let go of before a failure ends the read (and waits for a worker).
    turn.reset();
    return error.isEmpty() || fail(error);
}

bool RowReader::next()
{
    if (failed())
        return false;
    while (m_page->current + 1 >= m_page->count()) {
        if (m_page->lastPage || !readPage())
            return false;
    }
    ++m_page->current;
    return true;
}

void RowReader::close()
{
    m_ahead.reset();
    m_page->closeCursor();
    m_page->statement.reset();
    m_page->fetched = 0;
    m_page->order.clear();
    m_page->current = -1;
    m_page->lastPage = true;
}

int RowReader::columnCount() const
{
    return m_page->shown();
}

bool RowReader::isNull(int column) const
{
    const Page& p = *m_page;
    if (p.current < 0 || column < 0 || column >= p.shown())
        return true;
    return p.null(p.at(p.current), column);
}

QStringView RowReader::text(int column) const
{
    const Page& p = *m_page;
    if (p.current < 0 || column < 0 || column >= p.shown())
        return {};
    return p.view(p.at(p.current), column);
}

std::optional<QByteArrayView> RowReader::utf8(int column) const
{
    const Page& p = *m_page;
    if (p.current < 0 || column < 0 || column >= p.shown())
        return QByteArrayView();
    const int row = p.at(p.current);
    if (p.null(row, column))
        return QByteArrayView();
    if (p.wide || p.cut(row, column))
        return std::nullopt;
    return QByteArrayView(p.valueBytes(row, column), qsizetype(p.indicator(row, column)));
}

qint64 RowReader::integer(int column, bool* ok) const
{
    return text(column).trimmed().toLongLong(ok);
}
