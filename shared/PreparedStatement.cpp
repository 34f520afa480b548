/*
 * Wraps one QSqlQuery on a named connection. open() gives each prepare() and direct run() a fresh
 * forward-only query and records whether the server is MySQL, and execute() binds values through
 * bindable(). failed() and undescribed() turn failures into one-line text, native code and
 * SQLSTATE, and givenUp() takes precedence when the connection's limit ended the call.
 */
#include "shared/PreparedStatement.h"

#include "shared/ConnectionTurn.h"
#include "shared/Database.h"
#include "shared/OdbcDiagnostic.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

PreparedStatement::PreparedStatement(const QString& connectionName)
    : m_connection(connectionName) { }

PreparedStatement::~PreparedStatement()
{
    // Freeing a statement the server prepared tells the server.
    const ConnectionTurn turn(m_query.driver());
    // The turn is taken from the old query's driver before this assignment, so the statement is
    // released while that turn is held.
    m_query = QSqlQuery();
}

QVariant PreparedStatement::bindable(const QVariant& value, bool mySql)
{
    // An unset value becomes a typed NULL: a byte-array NULL on MySQL, a text NULL elsewhere.
    // Non-text values, and every value on other servers, pass unchanged.
    if (!value.isValid())
        return QVariant(mySql ? QMetaType::fromType<QByteArray>() : QMetaType::fromType<QString>());
    if (!mySql || value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    if (text.isNull())
        return QVariant(QMetaType::fromType<QByteArray>());
    QByteArray bytes = text.toUtf8();
    // An empty non-null text must bind as empty, not as NULL, so a null byte array becomes an
    // empty non-null one.
    if (bytes.isNull())
        bytes = QByteArray("", 0);
    return bytes;
}

bool PreparedStatement::open()
{
    m_error.clear();
    m_errorCode.clear();
    m_errorState.clear();
    m_prepared = false;
    QSqlDatabase db = Database::connection(m_connection);
    if (!db.isValid() || !db.isOpen()) {
        m_error = QStringLiteral("The database connection is not open.");
        return false;
    }
    const std::optional<SqlDialect> dialect = Database::dialect(m_connection);
    m_mySql = dialect && dialect->server() == SqlDialect::Server::MySql;
    const ConnectionTurn turn(db.driver());
    m_query = QSqlQuery(db);
    m_query.setForwardOnly(true);
    return true;
}

bool PreparedStatement::givenUp(const QString& what)
{
    // The limit's sentence, not the driver's words about the socket that
    // was shut down.
    const std::optional<QString> silent = Database::silenceText(m_connection, what);
    if (!silent)
        return false;
    m_error = *silent;
    m_errorCode.clear();
    m_errorState.clear();
    return true;
}

bool PreparedStatement::failed()
{
    // Returns false on every path, so callers can return exec() || failed() to give the call's
    // outcome.
    if (givenUp(QStringLiteral("the statement")))
        return false;
    const QSqlError e = m_query.lastError();
    // The server's own text is preferred, then Qt's. simplified() below folds any line breaks into
    // single spaces for the one-line error.
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    // Qt leaves no error when a statement cannot be allocated at all, as on a
    // connection the server has dropped; the driver still says why.
    if (text.isEmpty())
        text = odbcConnectionDiagnostic(m_query.driver());
    m_error = text.simplified();
    m_errorCode = e.nativeErrorCode();
    m_errorState = odbcStatementState(m_query);
    return false;
}

bool PreparedStatement::undescribed()
{
    // Qt's ODBC driver leaves a column it could not describe without a name
    // and a type (an unnamed expression still has its type).
    const QSqlRecord record = m_query.record();
    for (int i = 0; i < record.count(); ++i) {
        if (record.fieldName(i).isEmpty() && !record.field(i).metaType().isValid()) {
            const QString said = odbcStatementDiagnostic(m_query);
            // Example: a third column with no driver diagnostic gives "...could not describe
            // column 3 of the result."
            m_error = QStringLiteral("The database could not describe column %1 of the result%2")
                          .arg(i + 1)
                          .arg(said.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + said);
            m_errorCode.clear();
            m_errorState.clear();
            return true;
        }
    }
    return false;
}

bool PreparedStatement::readFailed()
{
    if (givenUp(QStringLiteral("the read")))
        return true;
    // A valid error means the fetch failed. failed() records it and returns false, so this reports
    // true.
    if (m_query.lastError().isValid())
        return !failed();
    return m_query.isSelect() && undescribed();
}

bool PreparedStatement::nextRow()
{
    const bool read = m_query.next();
    if (readFailed())
        return false;
    // A clean end of rows still sets the no-row text, for callers that needed a row.
    if (!read)
        m_error = noRowText();
    return read;
}

QString PreparedStatement::noRowText()
{
    return QStringLiteral("The database returned no row for the read.");
}

bool PreparedStatement::prepare(const QString& sql)
{
    if (!open())
        return false;
    const ConnectionTurn turn(m_query.driver());
    if (!m_query.prepare(sql))
        return failed();
    // Set only on success. open() cleared it, so a refused statement cannot be executed.
    m_prepared = true;
    return true;
}

bool PreparedStatement::execute(const QVariantList& values)
{
    m_error.clear();
    m_errorCode.clear();
    m_errorState.clear();
    if (!m_prepared) {
        m_error = QStringLiteral("The statement is not prepared.");
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        m_query.bindValue(i, bindable(values.at(i), m_mySql));
    const ConnectionTurn turn(m_query.driver());
    return m_query.exec() || failed();
}

bool PreparedStatement::run(const QString& sql, const QVariantList& values)
{
    const std::optional<SqlDialect> dialect = Database::dialect(m_connection);
    // Bound values, or a statement the dialect prepares apart, go through prepare() and execute().
    // Otherwise the text runs as it stands.
    if (!values.isEmpty() || (dialect && dialect->preparesApart(sql, false)))
        return prepare(sql) && execute(values);
    if (!open())
        return false;
    const ConnectionTurn turn(m_query.driver());
    return m_query.exec(sql) || failed();
}
