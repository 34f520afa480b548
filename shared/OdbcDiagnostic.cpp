#include "shared/OdbcDiagnostic.h"

#include <QMetaObject>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

namespace {

bool isOdbc(const QSqlDriver* driver)
{
    return driver && qstrcmp(driver->metaObject()->className(), "QODBCDriver") == 0;
}

SQLHANDLE odbcHandle(const QVariant& handle)
{
    if (!handle.isValid() || handle.metaType().sizeOf() != sizeof(SQLHANDLE))
        return nullptr;
    return *static_cast<const SQLHANDLE*>(handle.constData());
}

} // namespace

QString odbcConnectionDiagnostic(const QSqlDriver* driver)
{
    // The ODBC driver's handle is its connection handle (SQLHDBC).
    const SQLHANDLE connection = isOdbc(driver) ? odbcHandle(driver->handle()) : nullptr;
    if (!connection)
        return {};
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN r = SQLGetDiagRec(SQL_HANDLE_DBC, connection, 1, state, &native, message,
                                      SQLSMALLINT(sizeof message), &length);
    if (!SQL_SUCCEEDED(r))
        return {};
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(message)).simplified();
    return text.isEmpty() ? QString() : QStringLiteral("[%1] %2").arg(QString::fromLatin1(reinterpret_cast<const char*>(state)), text);
}

QString odbcStatementState(const QSqlQuery& query)
{
    // An ODBC result's handle is its statement handle (SQLHSTMT); its
    // diagnostic records stay until the next call on it.
    const SQLHANDLE statement =
        isOdbc(query.driver()) && query.result() ? odbcHandle(query.result()->handle()) : nullptr;
    if (!statement)
        return {};
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, nullptr, 0, &length)))
        return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(state));
}
