/*
 * Reads the tblrawdata rows after the last ID listed, through a named connection that is kept open
 * between reads and reopened after a failure.
 */
#include "monitor/RawLineFeed.h"

#include "shared/Database.h"
#include "shared/RawLine.h"
#include "shared/Recordset.h"

#include <QSqlDatabase>

namespace Monitor {

RawLineFeed::RawLineFeed(DatabaseSettings settings, QString connectionName)
    : m_settings(std::move(settings)), m_connection(std::move(connectionName))
{
}

RawLineFeed::~RawLineFeed()
{
    // The named connection is closed with the feed.
    Database::closeConnection(m_connection);
}

bool RawLineFeed::ensureOpen(QString* error)
{
    // m_open alone is not enough: the connection may have closed since the last read.
    if (m_open && Database::connection(m_connection).isOpen())
        return true;
    m_open = Database::openConnection(m_settings, m_connection, error);
    return m_open;
}

RawLineFeed::Read RawLineFeed::readNew()
{
    Read read;
    QString error;
    if (!ensureOpen(&error)) {
        read.error = QStringLiteral("No connection to the database: ") + error;
        return read;
    }
    Recordset rows(m_connection);
    // The first read, with no ID yet, lists every row there is.
    const bool ok = m_lastId ? rows.open(QStringLiteral("SELECT ID, Data FROM tblrawdata WHERE ID > ? ORDER BY ID"),
                                         {*m_lastId})
                             : rows.open(QStringLiteral("SELECT ID, Data FROM tblrawdata ORDER BY ID"));
    if (!ok) {
        read.error = QStringLiteral("The raw lines could not be read: ") + rows.lastError();
        // A lost connection is opened again at the next read.
        m_open = false;
        return read;
    }
    for (; !rows.eof(); rows.moveNext()) {
        read.lines.append(RawLine::withoutLineEnd(rows.field(QStringLiteral("Data"))));
        // Rows come in ID order, so the last row read leaves the highest ID for the next query.
        m_lastId = rows.field(QStringLiteral("ID")).toLongLong();
    }
    read.ok = true;
    return read;
}

} // namespace Monitor
