/*
 * Reads the first ODBC diagnostic record straight from the driver handle beneath a Qt SQL
 * connection or query. Each public function checks that the driver's class is QODBCDriver, pulls
 * the native handle out of the QVariant Qt returns, and asks SQLGetDiagRec for record 1. It then
 * formats the result or keeps only its state; any step that fails gives an empty text.
 */
#include "shared/OdbcDiagnostic.h"

#include <QMetaObject>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <optional>

#include <sql.h>
#include <sqlext.h>

namespace {

bool isOdbc(const QSqlDriver* driver)
{
    return driver && qstrcmp(driver->metaObject()->className(), "QODBCDriver") == 0;
}

SQLHANDLE odbcHandle(const QVariant& handle)
{
    // The QVariant must hold something pointer-sized before its data is read as an SQLHANDLE;
    // anything else gives a null handle.
    if (!handle.isValid() || handle.metaType().sizeOf() != sizeof(SQLHANDLE))
        return nullptr;
    return *static_cast<const SQLHANDLE*>(handle.constData());
}

struct Record {
    QString state;
    QString text;
};

// The first diagnostic record of a handle; nothing when there is none.
std::optional<Record> firstRecord(SQLSMALLINT type, SQLHANDLE handle)
{
    if (!handle)
        return std::nullopt;
    // Zeroed buffers keep the texts terminated; the state buffer holds five characters plus the
    // terminator.
    SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[SQL_MAX_MESSAGE_LENGTH] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, message, SQLSMALLINT(sizeof message), &length)))
        return std::nullopt;
    // simplified() collapses the message's line breaks and runs of spaces into single spaces.
    return Record{QString::fromLatin1(reinterpret_cast<const char*>(state)),
                  QString::fromUtf8(reinterpret_cast<const char*>(message)).simplified()};
}

QString described(const std::optional<Record>& record)
{
    // A record with a state but no text gives an empty result here.
    if (!record || record->text.isEmpty())
        return {};
    return QStringLiteral("[%1] %2").arg(record->state, record->text);
}

// An ODBC result's handle is its statement handle (SQLHSTMT); its
// diagnostic records stay until the next call on it.
SQLHANDLE statementHandle(const QSqlQuery& query)
{
    return isOdbc(query.driver()) && query.result() ? odbcHandle(query.result()->handle()) : nullptr;
}

} // namespace

QString odbcConnectionDiagnostic(const QSqlDriver* driver)
{
    // The ODBC driver's handle is its connection handle (SQLHDBC).
    return described(firstRecord(SQL_HANDLE_DBC, isOdbc(driver) ? odbcHandle(driver->handle()) : nullptr));
}

QString odbcStatementState(const QSqlQuery& query)
{
    const std::optional<Record> record = firstRecord(SQL_HANDLE_STMT, statementHandle(query));
    return record ? record->state : QString();
}

QString odbcStatementDiagnostic(const QSqlQuery& query)
{
    return described(firstRecord(SQL_HANDLE_STMT, statementHandle(query)));
}
