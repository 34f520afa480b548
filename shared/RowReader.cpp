#include "shared/RowReader.h"

#include "shared/Database.h"
#include "shared/RowReaderPage.h"

#include <QSqlDatabase>

#include <malloc.h>

#include <algorithm>

using namespace RowReading;

namespace {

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

} // namespace

RowReader::RowReader(const QString& connectionName)
    : m_connection(connectionName), m_page(std::make_unique<Page>())
{
    keepFreedMemoryForTheNextPage();
}

RowReader::~RowReader() = default;

bool RowReader::fail(const QString& text)
{
    // A read its connection's limit gave up says so, not the driver's words
    // about the socket that was shut down.
    m_error = Database::silenceText(m_connection, QStringLiteral("the read")).value_or(text);
    close();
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
    if (!p.statement.allocateForward(driver, p.connection, p.dialect, p.wide))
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
