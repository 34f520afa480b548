/*
 * Runs the ODBC statements behind paged row reading: binding parameters and executing SQL, reading
 * driver diagnostics, listing a sorted query's integer keys on MariaDB, and building and fetching
 * each page's query. A Page picks one of four modes from its select: a PostgreSQL cursor for
 * ordered reads, a list of keys fetched up front for other ordered reads, keyset paging when keys
 * are known, or one result read page after page. fetch runs the page's query and fills the bound
 * buffers, and fetches again with other bindings when packed row texts do not fit. finish then
 * orders the rows, records the last keys for the next page and closes what is done. follow and
 * readAs copy a model page's state so the next page can read on.
 */
#include "shared/RowReaderPage.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <utility>

namespace RowReading {

namespace {

// True when every UTF-16 code unit is below 0x80; an empty text counts as ASCII.
bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// A non-null variant can still hold a null QString; both cases count as SQL NULL here.
bool isNullValue(const QVariant& value)
{
    return value.isNull() || (value.metaType().id() == QMetaType::QString && value.toString().isNull());
}

// Texts go as UTF-16 to a driver that takes them (wide), else as UTF-8,
// the way Qt's ODBC driver binds them on that connection.
SQLRETURN bindParameter(SQLHSTMT statement, SQLUSMALLINT index, const QVariant& value, bool wide, Parameter& p)
{
    // Whole numbers of any width, and bool, go as 64-bit integers, and floating values go as
    // doubles. The value is stored in p so the bound pointer stays valid until the statement runs.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::Bool:
        p.integer = value.toLongLong();
        p.indicator = 0;
        return SQLBindParameter(statement, index, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &p.integer,
                                0, &p.indicator);
    case QMetaType::Double:
    case QMetaType::Float:
        p.number = value.toDouble();
        p.indicator = 0;
        return SQLBindParameter(statement, index, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &p.number, 0,
                                &p.indicator);
    default:
        break;
    }
    // Reached only for types other than the numeric ones above. A NULL is bound with no buffer and
    // a column size of 1.
    if (isNullValue(value)) {
        p.indicator = SQL_NULL_DATA;
        return SQLBindParameter(statement, index, SQL_PARAM_INPUT, wide ? SQL_C_WCHAR : SQL_C_CHAR, SQL_VARCHAR, 1,
                                0, nullptr, 0, &p.indicator);
    }
    // The indicator is the length in bytes, and the column size is kept at 1 or more so an empty
    // text still gets a size.
    if (!wide) {
        p.utf8 = value.toString().toUtf8();
        p.indicator = SQLLEN(p.utf8.size());
        return SQLBindParameter(statement, index, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                std::max<SQLULEN>(SQLULEN(p.utf8.size()), 1), 0, p.utf8.data(), p.indicator,
                                &p.indicator);
    }
    // The column size counts UTF-16 code units while the indicator counts bytes, so "héllo" gives
    // 5 and 10.
    p.text = value.toString().toStdU16String();
    p.indicator = SQLLEN(p.text.size() * sizeof(char16_t));
    return SQLBindParameter(statement, index, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_VARCHAR,
                            std::max<SQLULEN>(p.text.size(), 1), 0, p.text.data(), p.indicator, &p.indicator);
}

} // namespace

// Joins the messages of at most the first three diagnostic records with spaces, each one
// whitespace-simplified. A failing call, such as one past the last record, ends the loop early.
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

// Gives the ODBC connection under an open Qt driver. It returns SQL_NULL_HDBC when the driver is
// missing or closed, or when its handle variant is not pointer-sized.
SQLHDBC driverHandle(const QSqlDriver* driver)
{
    if (!driver || !driver->isOpen())
        return SQL_NULL_HDBC;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || handle.metaType().sizeOf() != sizeof(SQLHANDLE))
        return SQL_NULL_HDBC;
    return *static_cast<const SQLHANDLE*>(handle.constData());
}

// Binds values as parameters 1 to n, then runs sql. It runs it directly, or prepares it and then
// executes it when the dialect asks for that. SQL_NO_DATA counts as success.
bool Statement::execute(const QString& sql, const QVariantList& values)
{
    // Drops the previous call's bindings before their buffers in parameters are replaced.
    SQLFreeStmt(handle, SQL_RESET_PARAMS);
    // Sized once before any binding, so each element's bound address stays put until the statement
    // has run.
    parameters.assign(values.size(), Parameter{});
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!SQL_SUCCEEDED(bindParameter(handle, SQLUSMALLINT(i + 1), values.at(i), wide, parameters[size_t(i)])))
            return false;
    }
    // Without a dialect the statement is always executed directly.
    const bool apart = dialect && dialect->preparesApart(sql, !values.isEmpty());
    SQLRETURN r = SQL_ERROR;
    if (!wide && isAscii(sql)) {
        // The same bytes in any character set: handed over as they are,
        // where the driver manager would convert a wide text character
        // by character (long for a long IN list).
        QByteArray bytes = sql.toLatin1();
        auto* text = reinterpret_cast<SQLCHAR*>(bytes.data());
        const auto length = SQLINTEGER(bytes.size());
        r = apart ? SQLPrepare(handle, text, length) : SQLExecDirect(handle, text, length);
    } else {
        std::u16string chars = sql.toStdU16String();
        auto* text = reinterpret_cast<SQLWCHAR*>(chars.data());
        const auto length = SQLINTEGER(chars.size());
        r = apart ? SQLPrepareW(handle, text, length) : SQLExecDirectW(handle, text, length);
    }
    // Prepared text still has to be executed, while SQLExecDirect has already run it.
    if (apart && SQL_SUCCEEDED(r))
        r = SQLExecute(handle);
    return SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
}

// Listing needs exactly one key that is a bare word, optionally quoted with backticks or double
// quotes (id or `id`, not t.id). No select column may hold an AS alias.
bool ListedKeys::canList(const PagedSelect& select)
{
    static const QRegularExpression plain(QStringLiteral("^[`\"]?\\w+[`\"]?$"));
    static const QRegularExpression alias(QStringLiteral("\\bAS\\b"), QRegularExpression::CaseInsensitiveOption);
    if (select.keys.size() != 1 || !plain.match(select.keys.first().trimmed()).hasMatch())
        return false;
    return std::none_of(select.columns.begin(), select.columns.end(),
                        [](const QString& column) { return column.contains(alias); });
}

// Fills keys with the integer key of every row of orderedSql, in its order, using a statement of
// its own. On failure refused is set, which makes mode() fall back to Single. An error while
// putting the session limit back goes to *error. Success also needs *error to be empty, so it is
// expected empty on entry.
bool ListedKeys::read(QSqlDriver* driver, SQLHDBC connection, const QString& orderedSql, const QString& key,
                      const QVariantList& binds, QString* error)
{
    // Emptied first so a failed read leaves no stale list; next restarts at the first key.
    keys = std::make_shared<const std::vector<qint64>>();
    next = 0;
    Statement list;
    list.wide = false;
    // Keys are listed on MariaDB only.
    if (!list.allocate(driver, connection, SqlDialect(SqlDialect::Server::MySql))) {
        *error = diagnostic(SQL_HANDLE_DBC, connection);
        return false;
    }
    // The session's limit on a joined text, raised for the list and put back after it.
    qint64 limit = 0;
    if (!list.execute(QStringLiteral("SELECT @@SESSION.group_concat_max_len"), {})
        || !SQL_SUCCEEDED(SQLFetch(list.handle))
        || !SQL_SUCCEEDED(SQLGetData(list.handle, 1, SQL_C_SBIGINT, &limit, 0, nullptr))) {
        // This leaves *error alone, and mode() then reads this select as Single.
        refused = true;
        return false;
    }
    SQLFreeStmt(list.handle, SQL_CLOSE);
    // 4294967295 (2^32−1) lets GROUP_CONCAT return long lists. What the server actually sends is
    // still checked chunk by chunk.
    if (!list.execute(QStringLiteral("SET SESSION group_concat_max_len = 4294967295"), {})) {
        refused = true;
        return false;
    }
    auto listed = std::make_shared<std::vector<qint64>>();
    const bool read = readChunks(list, orderedSql, key, binds, chunkKeys, *listed);
    // Whatever was read, even a part, becomes the list; refused records whether the read
    // completed.
    keys = std::move(listed);
    SQLFreeStmt(list.handle, SQL_CLOSE);
    // Put back even when reading the chunks failed.
    if (!list.execute(QStringLiteral("SET SESSION group_concat_max_len = %1").arg(limit), {}))
        *error = list.error();
    refused = !read;
    return read && error->isEmpty();
}

// Reads the keys chunkKeys at a time, one query per chunk, each returning the chunk's count and
// its keys joined by commas. Each query asks for one key more than a chunk. With chunkKeys 1000,
// getting 1001 keys back means more follow: the extra key is dropped and the next query starts at
// 1000. Getting 1000 or fewer ends the list, as does a count of 0.
bool ListedKeys::readChunks(Statement& list, const QString& orderedSql, const QString& key,
                            const QVariantList& binds, qint64 chunkKeys, std::vector<qint64>& keys)
{
    for (qint64 from = 0;; from += chunkKeys) {
        // 18446744073709551615 is the largest unsigned 64-bit number, so the inner LIMIT drops no
        // rows. The outer LIMIT takes offset from and count chunkKeys + 1.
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
        // A count of 0 leaves no text to read.
        const bool whole = count == 0 || readChunk(list.handle, keys);
        SQLFreeStmt(list.handle, SQL_CLOSE);
        // A text the server cut short (its packet) lists fewer.
        if (!whole || qint64(keys.size() - before) != count)
            return false;
        // A key past the chunk tells that another chunk follows, so a
        // list of a whole number of chunks ends without an empty one.
        if (count <= chunkKeys)
            return true;
        // The key past the chunk is read again as the first key of the next chunk.
        keys.pop_back();
    }
}

// Parses column 2, a comma-separated list of non-negative whole numbers, in 64 KiB pieces. number
// and inNumber carry across pieces, so a number split between two pieces is still read whole. Any
// other character, a leading comma or two commas in a row fails the chunk, and an empty text adds
// no keys.
bool ListedKeys::readChunk(SQLHSTMT handle, std::vector<qint64>& keys)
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
        // SQL_SUCCESS_WITH_INFO means the piece was full, so only its room is parsed; SQL_SUCCESS
        // means the rest fitted.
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
                return false; // not a list of whole numbers
            }
        }
        if (r == SQL_SUCCESS)
            break;
    }
    // The last number has no comma after it.
    if (inNumber)
        keys.push_back(number);
    return true;
}

} // namespace RowReading

using namespace RowReading;

// Builds the query for the next n listed keys, writing them inline as numbers. Keys 7, 3, 9 with
// next 0 and n 2 give key IN (7,3), and n 0 gives IN (NULL), which matches no row. Rows come back
// in no set order, so putInListedOrder restores the list's order.
QString RowReader::Page::listedSql(size_t n) const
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

// Puts the fetched rows in the order of the listed keys. (key, row) pairs are sorted, then each
// key from next to next+n is found by binary search and its row is appended to order. A key with
// no fetched row is skipped, only the first row of a duplicated key is taken, and next moves on by
// n either way.
void RowReader::Page::putInListedOrder(size_t n)
{
    const int column = keyColumns.front();
    columns[size_t(column)].decodedRow = -1; // a row of the page before
    std::vector<std::pair<qint64, int>> byKey;
    byKey.reserve(size_t(fetched));
    for (int row = 0; row < int(fetched); ++row)
        byKey.emplace_back(view(row, column).toLongLong(), row);
    // view has just decoded rows of this column into its cache, so the cache is cleared again and
    // later reads decode afresh.
    columns[size_t(column)].decodedRow = -1;
    std::sort(byKey.begin(), byKey.end());
    order.clear();
    for (size_t i = listed.next; i < listed.next + n; ++i) {
        const qint64 key = (*listed.keys)[i];
        // (key, -1) sorts before every (key, row) with a row of 0 or more, so lower_bound lands on
        // the key's first pair.
        const auto found = std::lower_bound(byKey.begin(), byKey.end(), std::pair<qint64, int>(key, -1));
        if (found != byKey.end() && found->first == key)
            order.push_back(found->second);
    }
    reordered = true;
    listed.next += n;
}

// With an ORDER BY, a page reads through a cursor on PostgreSQL, and elsewhere by listed keys when
// the key allows it. Without one, keys give keyset paging, and with neither the result is read as
// a single result.
RowReader::Page::Mode RowReader::Page::mode() const
{
    if (!select.orderBy.trimmed().isEmpty()) {
        if (dialect && dialect->server() == SqlDialect::Server::PostgreSql)
            return Mode::Cursor;
        return listed.refused || !ListedKeys::canList(select) ? Mode::Single : Mode::Listed;
    }
    return select.keys.isEmpty() ? Mode::Single : Mode::Keys;
}

// Finds where each key sits in a row: at its place among the select columns, or, when it is not
// selected, after the shown() columns in the order it is appended to extraKeys.
void RowReader::Page::placeKeys()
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

// Builds the page query. Packed, all columns come back as one PostgreSQL row text through
// ROW(...)::text. In Keys mode it orders by the keys and lets the dialect limit the query to rows,
// and every page after the first adds the condition past the last keys. Other modes keep the
// select's own ORDER BY and add no limit.
QString RowReader::Page::sql(bool first) const
{
    QStringList list = select.columns;
    list += extraKeys;
    QString rest = packed ? QStringLiteral("ROW(") + list.join(QStringLiteral(", ")) + QStringLiteral(")::text")
                          : list.join(QStringLiteral(", "));
    rest += QStringLiteral(" FROM ") + select.from;
    QStringList conditions;
    if (!select.where.trimmed().isEmpty())
        conditions.append(QLatin1Char('(') + select.where + QLatin1Char(')'));
    // Its ? placeholders are filled by afterKeyValues, which fetch appends after select.binds.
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

// Declares a PostgreSQL cursor over the first page's query with the select's binds. The name takes
// a number from a counter shared by all pages, so each declared cursor gets a name of its own.
// cursor_tuple_fraction 1 makes the planner plan for reading every row. It is reset afterwards
// whether or not the declaration worked, and the reset's result is ignored.
bool RowReader::Page::declareCursor(QString* error)
{
    static std::atomic<quint64> reads{0};
    const QString name = QStringLiteral("orvane_rows_%1").arg(++reads);
    if (!statement.execute(QStringLiteral("SET cursor_tuple_fraction = 1"), {})) {
        *error = statement.error();
        return false;
    }
    // WITH HOLD keeps the cursor open after the transaction that declared it ends.
    const bool declared = statement.execute(
        QStringLiteral("DECLARE %1 NO SCROLL CURSOR WITH HOLD FOR %2").arg(name, sql(true)), select.binds);
    if (declared)
        cursor = name;
    else
        *error = statement.error();
    statement.execute(QStringLiteral("RESET cursor_tuple_fraction"), {});
    return declared;
}

// Closes the cursor once. The name is cleared first, so a later call does nothing, and neither
// does a call on a connection that is no longer open.
void RowReader::Page::closeCursor()
{
    if (cursor.isEmpty())
        return;
    const QString name = std::exchange(cursor, QString());
    if (!statement.onOpenConnection())
        return;
    const ConnectionTurn turn(statement.driver);
    // Closes any result still open on the statement before CLOSE runs, then closes CLOSE's own
    // result.
    SQLFreeStmt(statement.handle, SQL_CLOSE);
    statement.execute(QStringLiteral("CLOSE ") + name, {});
    SQLFreeStmt(statement.handle, SQL_CLOSE);
}

// Builds the keyset condition for rows after lastKeys. For keys a, b with last values x, y it
// gives a >= x AND ((a > x) OR (a = x AND b > y)), repeating the first bound outside the OR. A
// value held as qint64 is written inline; any other value becomes ?, bound in the same order by
// afterKeyValues.
QString RowReader::Page::afterKeys() const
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

// Lists the last key values that are not written inline, in the exact order afterKeys writes its
// placeholders. The leading >= bound comes first when there are several keys, then keys 0 to i for
// each alternative i.
QVariantList RowReader::Page::afterKeyValues() const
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

// Runs the page's query, or fetches on from the open result, and reads up to rows rows into the
// bound buffers. When a packed row text does not fit its slot, the page is fetched again with a
// larger slot, or with separate column arrays past MostRowTextBytes. In Single mode nothing is
// executed after the first page; SQLFetch reads on from the result that finish left open.
bool RowReader::Page::fetch(Mode mode, bool first, QString* error)
{
    for (;;) {
        if (mode == Mode::Cursor) {
            // A page with no cursor of its own reads from readAheadCursor.
            const QString& from = cursor.isEmpty() ? readAheadCursor : cursor;
            if (!statement.execute(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(rows).arg(from), {}))
                return refused(error);
        } else if (mode == Mode::Listed) {
            // Takes at most rows keys from the unread rest of the list.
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
        // The first page learns its columns from its own result, so it can bind them only after
        // executing.
        if (first && mode != Mode::Cursor && (!bind() || !bindArrays()))
            return refused(error);
        // Rows wider than the first page's guess: that page again, as many keys as it holds.
        if (mode == Mode::Listed && listedKeys > size_t(rows)) {
            // bindArrays on the first page sets rows from the row width, which can be fewer than
            // the keys already asked for, so the query runs again for that many keys.
            SQLFreeStmt(statement.handle, SQL_CLOSE);
            continue;
        }
        // With no rows the page is empty, so fetched is set to 0 here.
        const SQLRETURN r = SQLFetch(statement.handle);
        if (r == SQL_NO_DATA)
            fetched = 0;
        else if (!SQL_SUCCEEDED(r))
            return refused(error);
        // Only a page read by its keys is ever asked for again.
        const int needed = packed ? split() : 0;
        // split gives 0 when the rows were split, a slot size above 0 that would fit them, or
        // below 0 when the texts cannot be read packed.
        if (needed == 0)
            break;
        // Rows a cursor has already sent cannot be fetched again, so a cursor page that cannot be
        // split fails.
        if (mode == Mode::Cursor)
            return refused(error, QStringLiteral("A row the server sent could not be read."));
        // The page again: with a slot that holds its longest text, or,
        // past the most a slot may hold, a value a column from here on.
        SQLFreeStmt(statement.handle, SQL_CLOSE);
        fetched = 0;
        // A needed size above MostRowTextBytes, or below 0, ends packing. Otherwise the slot is
        // rounded up to a power of two, so needed 300 gives 512.
        packed = needed > 0 && needed <= MostRowTextBytes;
        if (packed)
            packedBytes = int(std::bit_ceil(unsigned(needed)));
        if (!(packed ? bindPacked() : bindArrays()))
            return refused(error);
    }
    return true;
}

// Sets *error to text, or to the statement's own error when text is empty, and returns false so
// callers can return it directly.
bool RowReader::Page::refused(QString* error, const QString& text) const
{
    *error = text.isEmpty() ? statement.error() : text;
    return false;
}

// Readies this page to read on after model: it takes model's state, the last keys and where the
// key list stands, then binds buffers in the same way.
bool RowReader::Page::follow(const Page& model, const QVariantList& keys, size_t listedNext)
{
    readAs(model, keys);
    listed.next = listedNext;
    return packed ? bindPacked() : bindArrays();
}

// Copies what a following page reads with. listed is copied along with its shared key list. A
// model that may pack makes this page read packed, and the page's rows, order and long values
// start empty.
void RowReader::Page::readAs(const Page& model, const QVariantList& keys)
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

bool RowReader::Page::finish(QString* error)
{
    // A listed page is last once its keys are used up; any other page is last when it came back
    // short.
    if (mode() == Mode::Listed) {
        putInListedOrder(listedKeys);
        lastPage = listed.next >= listed.keys->size();
    } else {
        lastPage = fetched < SQLULEN(rows);
    }
    // A Single result stays open until its last page, since later pages fetch on from it; every
    // other page ran a query of its own.
    if (mode() != Mode::Single || lastPage)
        SQLFreeStmt(statement.handle, SQL_CLOSE);
    if (lastPage)
        closeCursor();
    // Decoded caches hold rows of this page's arrays, which the next fetch overwrites.
    for (Column& c : columns)
        c.decodedRow = -1;
    const int last = int(fetched) - 1;
    // An empty page keeps the previous last keys.
    if (last < 0)
        return true;
    lastKeys.clear();
    // Only keyset paging needs the last row's keys. They are read from their columns through view,
    // with integer keys as qint64.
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

// Reads a value too long for its array with a query of its own. The query selects the column's
// expression from the same FROM and WHERE, narrowed by equality on each key of the row. The text
// is gathered in chunks and stored in longValues under row * column count + column, where view
// finds it.
bool RowReader::Page::readLongValue(int row, int column, QString* error)
{
    Statement single;
    single.wide = wide;
    if (!single.allocate(statement.driver, connection, dialect)) {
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
    // The terminator takes one unit: two bytes for UTF-16, one byte for UTF-8.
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
        // A NULL ends the read with whatever was gathered so far.
        if (bytes == SQL_NULL_DATA)
            break;
        // Without the terminator the piece ends with.
        const SQLLEN room = SQLLEN(chunk.size()) - unit;
        whole.append(chunk.data(), qsizetype(bytes == SQL_NO_TOTAL || bytes > room ? room : bytes));
        if (r == SQL_SUCCESS)
            break;
    }
    // UTF-16 bytes make size / 2 characters.
    const QString value = wide ? QString(reinterpret_cast<const QChar*>(whole.constData()), whole.size() / 2)
                               : QString::fromUtf8(whole);
    longValues.insert(qint64(row) * qint64(columns.size()) + column, value);
    return true;
}
