#include "shared/PreparedStatement.h"

#include "shared/Database.h"

#include <QSqlDatabase>
#include <QSqlError>

PreparedStatement::PreparedStatement(const QString& connectionName) : m_connection(connectionName) {}

QVariant PreparedStatement::bindable(const QVariant& value, bool mySql)
{
    if (!value.isValid())
        return QVariant(mySql ? QMetaType::fromType<QByteArray>() : QMetaType::fromType<QString>());
    if (!mySql || value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    if (text.isNull())
        return QVariant(QMetaType::fromType<QByteArray>());
    QByteArray bytes = text.toUtf8();
    if (bytes.isNull())
        bytes = QByteArray("", 0);
    return bytes;
}

bool PreparedStatement::open()
{
    m_error.clear();
    m_errorCode.clear();
    m_prepared = false;
    QSqlDatabase db = Database::connection(m_connection);
    if (!db.isValid() || !db.isOpen()) {
        m_error = QStringLiteral("The database connection is not open.");
        return false;
    }
    const std::optional<SqlDialect> dialect = Database::dialect(m_connection);
    m_mySql = dialect && dialect->server() == SqlDialect::Server::MySql;
    m_query = QSqlQuery(db);
    m_query.setForwardOnly(true);
    return true;
}

bool PreparedStatement::failed()
{
    const QSqlError e = m_query.lastError();
    const QString text = e.databaseText().trimmed();
    m_error = (text.isEmpty() ? e.text().trimmed() : text).simplified();
    m_errorCode = e.nativeErrorCode();
    return false;
}

bool PreparedStatement::prepare(const QString& sql)
{
    if (!open())
        return false;
    if (!m_query.prepare(sql))
        return failed();
    m_prepared = true;
    return true;
}

bool PreparedStatement::execute(const QVariantList& values)
{
    m_error.clear();
    m_errorCode.clear();
    if (!m_prepared) {
        m_error = QStringLiteral("The statement is not prepared.");
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        m_query.bindValue(i, bindable(values.at(i), m_mySql));
    return m_query.exec() || failed();
}

bool PreparedStatement::run(const QString& sql, const QVariantList& values)
{
    if (!values.isEmpty())
        return prepare(sql) && execute(values);
    if (!open())
        return false;
    return m_query.exec(sql) || failed();
}
