/*
 * Gives access to the values of a fetched page and sets up the buffers they are fetched into.
 * Unpacked, each row of the arrays holds every column's SQLLEN indicator first, then each column's
 * text at a fixed width. Packed, each row is one PostgreSQL row text, which split parses into
 * Value entries pointing into the arrays, into unquoted or into longRows. view and decode turn
 * either layout into text, and a value that was cut short comes from longValues once stored there.
 * bind must run before bindArrays, since it measures the columns whose layout the arrays use.
 */
#include "shared/RowReaderPage.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

using namespace RowReading;

namespace {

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

} // namespace

// Packed, a value's bytes are wherever split left them; unpacked, they sit at the column's offset
// within the row.
const char* RowReader::Page::valueBytes(int row, int column) const
{
    if (packed)
        return values[size_t(row) * columns.size() + size_t(column)].bytes;
    return arrays.get() + size_t(row) * rowBytes + columns[size_t(column)].valueAt;
}

// Packed, this is the length split recorded. Unpacked, it is the SQLLEN the driver wrote, copied
// out with memcpy.
SQLLEN RowReader::Page::indicator(int row, int column) const
{
    if (packed)
        return values[size_t(row) * columns.size() + size_t(column)].length;
    SQLLEN value = 0;
    std::memcpy(&value, arrays.get() + size_t(row) * rowBytes + columns[size_t(column)].indicatorAt, sizeof value);
    return value;
}

// True when the driver had more than the array holds, not counting the terminator. A wide column
// of width 4 holds 3 units, which is 6 bytes, so an indicator of 8 or SQL_NO_TOTAL counts as
// longer.
bool RowReader::Page::longerThanArray(int row, int column) const
{
    const Column& c = columns[size_t(column)];
    const SQLLEN bytes = indicator(row, column);
    return bytes == SQL_NO_TOTAL
        || bytes > (wide ? SQLLEN((c.width - 1) * sizeof(char16_t)) : SQLLEN(c.byteWidth - 1));
}

// A NULL gives an empty view. A cut value comes from longValues once readLongValue has stored it;
// otherwise the array's part is given. Wide text is clamped to the characters the array holds.
QStringView RowReader::Page::view(int row, int column) const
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

// Decodes the column's UTF-8 bytes for row into the column's cache, which is kept until another
// row of that column is decoded. The returned view is valid only until then.
QStringView RowReader::Page::decode(int row, int column) const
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
        // Any byte of 0x80 or more sets the high bit of high. The text is then decoded again from
        // the start as UTF-8, and the buffer is shrunk to the characters written.
        if (high >= 0x80) {
            const QByteArrayView in(bytes, length);
            c.decoded.resize(size_t(utf8.appendToBuffer(c.decoded.data(), in) - c.decoded.data()));
        }
        c.decodedRow = row;
    }
    return QStringView(c.decoded.data(), qsizetype(c.decoded.size()));
}

// Key values of integer columns come back as qint64 when their text parses, so afterKeys can write
// them inline; anything else stays text.
QVariant RowReader::Page::keyValue(int row, int column) const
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

// Describes each result column and sets its buffer widths. A text column gets its declared size
// capped at InlineChars, or InlineChars when the size is 0; other types get OtherChars; each gets
// one more for the terminator. So a narrow varchar(10) gets width 11 and byteWidth 31. A column is
// plain when its driver type name is one isPlainType lists.
bool RowReader::Page::bind()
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

// Fits as many rows as PageBytes holds, at least 1 and at most mostRows. The buffer grows only
// when that needs more, and never shrinks.
void RowReader::Page::reserveRows(size_t bytesPerRow)
{
    rows = int(std::clamp<qint64>(PageBytes / qint64(bytesPerRow), 1, mostRows));
    const size_t needed = size_t(rows) * bytesPerRow;
    if (needed > arrayBytes) {
        // The old buffer is freed before the new one is made, so both are never held at once.
        arrays.reset();
        arrays = std::make_unique_for_overwrite<char[]>(needed);
        arrayBytes = needed;
    }
}

// Packing takes only narrow PostgreSQL pages that are not read as Single. No column or key
// expression may hold AS, and every column must be of a plain type, whose value the row text
// writes as the driver would.
bool RowReader::Page::packable() const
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

bool RowReader::Page::bindArrays()
{
    reserveRows(rowBytes);
    // Old bindings are dropped before the columns are bound at this layout.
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

// Sets row-wise binding: the driver steps bytesPerRow through the buffer for each row, fills up to
// rows rows per SQLFetch, and writes their count into fetched.
bool RowReader::Page::fetchRowsOf(size_t bytesPerRow)
{
    return SQL_SUCCEEDED(SQLSetStmtAttr(statement.handle, SQL_ATTR_ROW_BIND_TYPE,
                                        reinterpret_cast<SQLPOINTER>(SQLULEN(bytesPerRow)), 0))
        && SQL_SUCCEEDED(SQLSetStmtAttr(statement.handle, SQL_ATTR_ROW_ARRAY_SIZE,
                                        reinterpret_cast<SQLPOINTER>(SQLULEN(rows)), 0))
        && SQL_SUCCEEDED(SQLSetStmtAttr(statement.handle, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
}

// Binds the single ROW(...)::text column. Each slot is an SQLLEN indicator followed by packedBytes
// of text, padded to an aligned size.
bool RowReader::Page::bindPacked()
{
    packedRowBytes = aligned(sizeof(SQLLEN) + size_t(packedBytes));
    reserveRows(packedRowBytes);
    SQLFreeStmt(statement.handle, SQL_UNBIND);
    char* const first = arrays.get();
    return SQL_SUCCEEDED(SQLBindCol(statement.handle, 1, SQL_C_CHAR, first + sizeof(SQLLEN), SQLLEN(packedBytes),
                                    reinterpret_cast<SQLLEN*>(first)))
        && fetchRowsOf(packedRowBytes);
}

// Splits each fetched packed row text into its column values. Outside a cursor, when a row did not
// fit, it returns a slot size to fetch again with, capped at MostRowTextBytes + 1. It returns -1
// when a row is NULL, has an unknown length or will not parse, and 0 when done.
int RowReader::Page::split()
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
    // unquoted is not resized below, so values that point into it stay valid.
    char* out = unquoted.data();
    // In a cursor page, a row longer than its slot is read whole from the driver and kept in
    // longRows, which its values then point into.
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

// Positions on row within the fetched rowset (1-based for SQLSetPos) and reads column 1 whole in
// MostRowTextBytes pieces. Gives nullopt on failure or NULL.
std::optional<QByteArray> RowReader::Page::wholeRowText(SQLULEN row) const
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

// Parses one PostgreSQL row text of count fields. An unquoted field runs to the next comma, and an
// empty one becomes Value{}, as the row text writes NULL as nothing. A quoted field ends at a lone
// quote, and its "" and backslash escapes are copied unescaped to out. (1,"a,b",) gives 1, a,b and
// Value{}.
bool RowReader::Page::splitRow(const char* text, SQLLEN length, Value* values, size_t count, char*& out)
{
    if (length < 2 || text[0] != '(' || text[length - 1] != ')')
        return false;
    const char* at = text + 1;
    const char* const end = text + length - 1; // the closing parenthesis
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
            if (*at == '"' && at[1] != '"') { // at[1] is at most the closing parenthesis
                // With no escape, the value points straight into the text.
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
    // Every byte up to the closing parenthesis must be used, so a text with extra fields fails.
    return at == end;
}

int RowReader::columnCount() const
{
    return m_page->shown();
}

// A column out of range, or no current row, reads as NULL.
bool RowReader::isNull(int column) const
{
    const Page& p = *m_page;
    if (p.current < 0 || column < 0 || column >= p.shown())
        return true;
    return p.null(p.at(p.current), column);
}

// Uses the same bounds as isNull and gives an empty view outside them. The view may point into the
// page's buffers or caches.
QStringView RowReader::text(int column) const
{
    const Page& p = *m_page;
    if (p.current < 0 || column < 0 || column >= p.shown())
        return {};
    return p.view(p.at(p.current), column);
}

// Gives the raw UTF-8 bytes where the page holds them whole. It gives an empty view for NULL or a
// bad column, and nullopt for wide pages and cut values, which callers must then read through
// text.
std::optional<QByteArrayView> RowReader::utf8(int column) const
{
    const Page& p = *m_page;
    if (p.current < 0 || column < 0 || column >= p.shown())
        return QByteArrayView();
    const int row = p.at(p.current);
    // Called for every value of a long read: the value's place is found once.
    if (p.packed) {
        const Page::Value& value = p.values[size_t(row) * p.columns.size() + size_t(column)];
        return value.length == SQL_NULL_DATA ? QByteArrayView() : QByteArrayView(value.bytes, qsizetype(value.length));
    }
    const SQLLEN length = p.indicator(row, column);
    if (length == SQL_NULL_DATA)
        return QByteArrayView();
    if (p.wide || p.longerThanArray(row, column))
        return std::nullopt;
    const char* const bytes = p.valueBytes(row, column);
    // An empty value's view is not null (its array's bytes), NULL's is.
    return QByteArrayView(bytes, qsizetype(length));
}

// NULL and text that is not a number give 0 with ok set to false, as QStringView::toLongLong does.
qint64 RowReader::integer(int column, bool* ok) const
{
    return text(column).trimmed().toLongLong(ok);
}
