#include "shared/OdbcDiagnostic.h"

#include <QMetaObject>
#include <QSqlDriver>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

QString odbcConnectionDiagnostic(const QSqlDriver* driver)
{
    // The ODBC driver's handle is its connection handle (SQLHDBC).
    if (!driver || qstrcmp(driver->metaObject()->className(), "QODBCDriver") != 0)
        return {};
    const QVariant handle = driver->handle();
    if (!handle.isValid() || handle.metaType().sizeOf() != sizeof(SQLHANDLE))
        return {};
    const SQLHANDLE connection = *static_cast<const SQLHANDLE*>(handle.constData());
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
