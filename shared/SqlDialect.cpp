/*
 * Builds the SQL text that differs between MySQL, SQL Server and PostgreSQL, for one server chosen
 * by its stored type code. Each method switches on m_server and returns a finished statement or
 * fragment. Methods returning an optional give nothing where that server needs no statement, so
 * callers run the statement only when one is present. Identifiers go through name() and text
 * through literal(), both of which double the closing quote. The three named-lock methods share
 * one key derivation, so taking, releasing and testing a PostgreSQL lock all refer to the same
 * number.
 */
#include "shared/SqlDialect.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>

namespace {

// Names that cannot stand bare on PostgreSQL: its reserved words. The
// PostgreSQL creation script quotes exactly the names this helper quotes.
const QSet<QString>& reservedOnPostgreSql()
{
    // Built once, on first use. mustQuoteOnPostgreSql looks words up in upper case, so every entry
    // here must be upper case.
    static const QSet<QString> words = {
        "ALL",
        "ANALYSE",
        "ANALYZE",
        "AND",
        "ANY",
        "ARRAY",
        "AS",
        "ASC",
        "ASYMMETRIC",
        "BOTH",
        "CASE",
        "CAST",
        "CHECK",
        "COLLATE",
        "COLUMN",
        "CONSTRAINT",
        "CREATE",
        "CURRENT_CATALOG",
        "CURRENT_DATE",
        "CURRENT_ROLE",
        "CURRENT_TIME",
        "CURRENT_TIMESTAMP",
        "CURRENT_USER",
        "DEFAULT",
        "DEFERRABLE",
        "DESC",
        "DISTINCT",
        "DO",
        "ELSE",
        "END",
        "EXCEPT",
        "FALSE",
        "FETCH",
        "FOR",
        "FOREIGN",
        "FROM",
        "GRANT",
        "GROUP",
        "HAVING",
        "IN",
        "INITIALLY",
        "INTERSECT",
        "INTO",
        "LATERAL",
        "LEADING",
        "LIMIT",
        "LOCALTIME",
        "LOCALTIMESTAMP",
        "NOT",
        "NULL",
        "OFFSET",
        "ON",
        "ONLY",
        "OR",
        "ORDER",
        "PLACING",
        "PRIMARY",
        "REFERENCES",
        "RETURNING",
        "SELECT",
        "SESSION_USER",
        "SOME",
        "SYMMETRIC",
        "TABLE",
        "THEN",
        "TO",
        "TRAILING",
        "TRUE",
        "UNION",
        "UNIQUE",
        "USER",
        "USING",
        "VARIADIC",
        "WHEN",
        "WHERE",
        "WINDOW",
        "WITH",
    };
    return words;
}

// Doubles every closing character inside the text before wrapping it. For example, "a]b" with
// brackets becomes "[a]]b]", and the quote in O'Brien becomes 'O''Brien'.
QString enclose(const QString& text, QChar open, QChar close)
{
    QString inner = text;
    inner.replace(close, QString(2, close));
    return open + inner + close;
}

} // namespace

SqlDialect::SqlDialect(Server server)
    : m_server(server) { }

namespace {

// Maps the stored database type code to a server. forType and dbType both scan this one table, so
// a code and its server stay paired in both directions.
struct Code {
    const char* code;
    SqlDialect::Server server;
};

constexpr Code Codes[] = {
    {"1", SqlDialect::Server::MySql},
    {"2", SqlDialect::Server::SqlServer},
    {"3", SqlDialect::Server::PostgreSql},
};

} // namespace

// The match is exact, with no trimming: " 1" or an unknown code gives nothing.
std::optional<SqlDialect> SqlDialect::forType(const QString& dbType)
{
    for (const Code& c : Codes) {
        if (dbType == QLatin1String(c.code))
            return SqlDialect(c.server);
    }
    return std::nullopt;
}

QString SqlDialect::dbType() const
{
    for (const Code& c : Codes) {
        if (c.server == m_server)
            return QLatin1String(c.code);
    }
    return {};
}

// Leaves a name bare only when it is plain ASCII letters, digits and underscores, does not start
// with a digit and is not reserved. "3PTName" is quoted because of its leading digit, and "Order"
// is quoted because "ORDER" is reserved. A bare name such as ID is folded to lower case by
// PostgreSQL itself.
bool SqlDialect::mustQuoteOnPostgreSql(const QString& identifier)
{
    if (identifier.isEmpty() || identifier.at(0).isDigit())
        return true;
    for (QChar c : identifier) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return true;
    }
    return reservedOnPostgreSql().contains(identifier.toUpper());
}

// MySQL and SQL Server always enclose the name. The final return is reached only for a value
// outside the enum.
QString SqlDialect::name(const QString& identifier) const
{
    switch (m_server) {
    case Server::MySql:
        return enclose(identifier, QLatin1Char('`'), QLatin1Char('`'));
    case Server::SqlServer:
        return enclose(identifier, QLatin1Char('['), QLatin1Char(']'));
    case Server::PostgreSql:
        return mustQuoteOnPostgreSql(identifier)
            ? enclose(identifier, QLatin1Char('"'), QLatin1Char('"'))
            : identifier;
    }
    return identifier;
}

// MySQL gets a double quote and the other servers a single quote; literal(text) uses this
// character.
QString SqlDialect::valueQuote() const
{
    return m_server == Server::MySql ? QStringLiteral("\"") : QStringLiteral("'");
}

QString SqlDialect::literal(const QString& text) const
{
    return literal(text, valueQuote().at(0));
}

// On MySQL, a backslash inside a literal is an escape by default, so it is doubled first. enclose
// then doubles the quote, so on PostgreSQL O'Brien becomes 'O''Brien'.
QString SqlDialect::literal(const QString& text, QChar quote) const
{
    QString inner = text;
    if (m_server == Server::MySql)
        inner.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return enclose(inner, quote, quote);
}

// selectFirst(10, "* FROM t") gives "SELECT TOP 10 * FROM t" on SQL Server and "SELECT * FROM t
// LIMIT 10" elsewhere. rest must therefore end where LIMIT can follow, with any ORDER BY already
// inside it.
QString SqlDialect::selectFirst(int rows, const QString& rest) const
{
    if (m_server == Server::SqlServer)
        return QStringLiteral("SELECT TOP %1 %2").arg(rows).arg(rest);
    return QStringLiteral("SELECT %1 LIMIT %2").arg(rest).arg(rows);
}

// Only the table is quoted; the columns and rest are pasted in as given.
QString SqlDialect::selectForUpdate(const QString& columns, const QString& table, const QString& rest) const
{
    if (m_server == Server::SqlServer)
        return QStringLiteral("SELECT %1 FROM %2 WITH (UPDLOCK, HOLDLOCK) %3").arg(columns, name(table), rest);
    return QStringLiteral("SELECT %1 FROM %2 %3 FOR UPDATE").arg(columns, name(table), rest);
}

// MySQL gets nothing, so callers must handle the empty result. On SQL Server the statement reads
// no row (WHERE 1 = 0) but takes the table lock and holds it until the transaction ends.
std::optional<QString> SqlDialect::lockTableForRewrite(const QString& table) const
{
    switch (m_server) {
    case Server::MySql:
        break;
    case Server::PostgreSql:
        // EXCLUSIVE lets plain reads through (the reports, a backup) and
        // stops every write and every other lock of this kind.
        return QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(name(table));
    case Server::SqlServer:
        return QStringLiteral("SELECT 1 FROM %1 WITH (TABLOCKX, HOLDLOCK) WHERE 1 = 0").arg(name(table));
    }
    return std::nullopt;
}

// Only MySQL gets this statement. The name is always quoted with a single quote, whatever
// valueQuote() gives.
std::optional<QString> SqlDialect::takeSaveLock(const QString& lockName, int seconds) const
{
    if (m_server != Server::MySql)
        return std::nullopt;
    return QStringLiteral("SELECT GET_LOCK(%1, %2)").arg(literal(lockName, QLatin1Char('\''))).arg(seconds);
}

// SQL Server takes milliseconds; the product is computed in qint64 so that a large count of
// seconds cannot overflow int. For example, 30 gives "SET LOCK_TIMEOUT 30000". That setting
// outlasts the transaction, which is why endLockWaitLimit answers only for SQL Server.
std::optional<QString> SqlDialect::limitLockWait(int seconds) const
{
    switch (m_server) {
    case Server::MySql:
        break;
    case Server::PostgreSql:
        // LOCAL: the limit ends with the transaction.
        return QStringLiteral("SET LOCAL lock_timeout = '%1s'").arg(seconds);
    case Server::SqlServer:
        return QStringLiteral("SET LOCK_TIMEOUT %1").arg(qint64(seconds) * 1000);
    }
    return std::nullopt;
}

std::optional<QString> SqlDialect::endLockWaitLimit() const
{
    if (m_server != Server::SqlServer)
        return std::nullopt;
    return QStringLiteral("SET LOCK_TIMEOUT -1");
}

// state is the SQLSTATE and nativeCode the driver's own number; each server is matched on only one
// of them.
bool SqlDialect::lockWaitRanOut(const QString& state, const QString& nativeCode) const
{
    switch (m_server) {
    case Server::MySql:
        return nativeCode == QLatin1String("1205"); // ER_LOCK_WAIT_TIMEOUT
    case Server::PostgreSql:
        return state == QLatin1String("55P03"); // lock_not_available
    case Server::SqlServer:
        return nativeCode == QLatin1String("1222"); // "Lock request time out period exceeded."
    }
    return false;
}

// SQL Server gets no READ ONLY clause, only the isolation level.
QString SqlDialect::repeatableReadOnly() const
{
    if (m_server == Server::SqlServer)
        return QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ");
    return QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
}

// Each statement takes the table's name as its one bound value and answers an estimated row count
// and a flag. The flag is always 1 except on PostgreSQL, where it is 1 only when the user has
// USAGE on the table's owner role. to_regclass gives NULL for an unknown table, so no row comes
// back.
QString SqlDialect::tableStatistics() const
{
    switch (m_server) {
    case Server::MySql:
        return QStringLiteral("SELECT TABLE_ROWS, 1 FROM information_schema.TABLES "
                              "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?");
    case Server::PostgreSql:
        return QStringLiteral("SELECT reltuples, CASE WHEN pg_has_role(relowner, 'USAGE') THEN 1 ELSE 0 END "
                              "FROM pg_class WHERE oid = to_regclass(?)");
    case Server::SqlServer:
        return QStringLiteral("SELECT SUM(rows), 1 FROM sys.partitions "
                              "WHERE object_id = OBJECT_ID(?) AND index_id IN (0, 1)");
    }
    return {};
}

// On PostgreSQL, a user who does not own the table calls the function AnalyseFunction with the
// table as a literal instead of running ANALYZE.
QString SqlDialect::analyseTable(const QString& table, bool ownsTable) const
{
    switch (m_server) {
    case Server::MySql:
        return QStringLiteral("ANALYZE TABLE ") + name(table);
    case Server::PostgreSql:
        if (!ownsTable)
            return QStringLiteral("SELECT %1(%2)").arg(AnalyseFunction, literal(table));
        return QStringLiteral("ANALYZE ") + name(table);
    case Server::SqlServer:
        return QStringLiteral("UPDATE STATISTICS ") + name(table);
    }
    return {};
}

// Splits the ordering at commas that lie outside quotes and parentheses, and answers true when any
// part is a bare column number, with or without ASC, DESC or NULLS. The loop runs one step past
// the end with a virtual comma so that the last part is tested too. "2 DESC, Name" is true;
// "LEFT(Name, 2)" is false.
bool SqlDialect::ordersByPlace(QStringView ordering)
{
    static const QRegularExpression place(QStringLiteral("^\\s*\\d+(\\s+(ASC|DESC|NULLS\\s+(FIRST|LAST))\\b.*)?\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    int depth = 0;
    QChar quote;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= ordering.size(); ++i) {
        const QChar c = i < ordering.size() ? ordering.at(i) : QChar(u',');
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            if (place.match(ordering.sliced(start, i - start).toString()).hasMatch())
                return true;
            start = i + 1;
        }
    }
    return false;
}

// Appends a binary collation so that text compares character code by character code; PostgreSQL
// uses the "C" collation.
QString SqlDialect::binaryText(const QString& expression) const
{
    switch (m_server) {
    case Server::MySql:
        return expression + QStringLiteral(" COLLATE utf8mb4_bin");
    case Server::SqlServer:
        return expression + QStringLiteral(" COLLATE Latin1_General_BIN");
    case Server::PostgreSql:
        break;
    }
    return expression + QStringLiteral(" COLLATE \"C\"");
}

// Turns d/m/y text into sort keys. On MySQL and PostgreSQL it gives three comma-separated keys,
// year, month and day, each padded: "1/2/3" gives "0003", "02", "01". On SQL Server it gives one
// date converted with style 103, which is NULL where the text does not convert.
QString SqlDialect::dayMonthYearOrder(const QString& expression) const
{
    switch (m_server) {
    case Server::MySql:
        return QStringLiteral("LPAD(SUBSTRING_INDEX(%1, '/', -1), 4, '0'), "
                              "LPAD(SUBSTRING_INDEX(SUBSTRING_INDEX(%1, '/', 2), '/', -1), 2, '0'), "
                              "LPAD(SUBSTRING_INDEX(%1, '/', 1), 2, '0')")
            .arg(expression);
    case Server::SqlServer:
        return QStringLiteral("TRY_CONVERT(date, %1, 103)").arg(expression);
    case Server::PostgreSql:
        break;
    }
    return QStringLiteral("LPAD(SPLIT_PART(%1, '/', 3), 4, '0'), LPAD(SPLIT_PART(%1, '/', 2), 2, '0'), "
                          "LPAD(SPLIT_PART(%1, '/', 1), 2, '0')")
        .arg(expression);
}

// On SQL Server, keeps each statement near 2000 bound values, between 1 and 1000 rows. With 17
// values per row it gives 2000 / 17 = 117 rows; a zero count is treated as 1.
int SqlDialect::rowsPerValuesInsert(int valuesPerRow) const
{
    if (m_server == Server::SqlServer)
        return qBound(1, 2000 / qMax(1, valuesPerRow), 1000);
    return 250;
}

std::optional<QString> SqlDialect::allowKeyValues(const QString& table) const
{
    if (m_server == Server::SqlServer)
        return QStringLiteral("SET IDENTITY_INSERT %1 ON").arg(name(table));
    return std::nullopt;
}

// Pairs with allowKeyValues. On SQL Server it switches identity insert off again. On PostgreSQL it
// sets the key's sequence to the largest key plus 1, so after a largest key of 41 the next key is
// 42. The sequence lookup takes the names in lower case, as PostgreSQL stores bare names.
std::optional<QString> SqlDialect::keysAfterGivenValues(const QString& table, const QString& key) const
{
    switch (m_server) {
    case Server::MySql:
        break;
    case Server::PostgreSql:
        // false: the next key is the value itself, so a table without rows
        // starts at 1.
        return QStringLiteral("SELECT setval(pg_get_serial_sequence(%1, %2), COALESCE(MAX(%3), 0) + 1, false) FROM %4")
            .arg(literal(table.toLower()), literal(key.toLower()), name(key), name(table));
    case Server::SqlServer:
        return QStringLiteral("SET IDENTITY_INSERT %1 OFF").arg(name(table));
    }
    return std::nullopt;
}

// Each server has its own syntax for changing a column's type; the type text is pasted in
// unquoted.
QString SqlDialect::alterColumnType(const QString& table, const QString& column, const QString& type) const
{
    switch (m_server) {
    case Server::MySql:
        return QStringLiteral("ALTER TABLE %1 MODIFY %2 %3").arg(name(table), name(column), type);
    case Server::SqlServer:
        return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 %3").arg(name(table), name(column), type);
    case Server::PostgreSql:
        break;
    }
    return QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3").arg(name(table), name(column), type);
}

namespace {

// PostgreSQL's advisory locks are numbered: a number that stays the same
// for a name across processes and machines.
qint64 advisoryKey(const QString& name)
{
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    return qFromBigEndian<qint64>(digest.constData());
}

} // namespace

// Each statement answers 1 when the lock was taken and 0 when another session holds it, without
// waiting. On SQL Server, a failure leaves the CASE without a branch and answers NULL. The lock
// belongs to the session until releaseNamedLock is run or the session ends.
QString SqlDialect::takeNamedLock(const QString& lock) const
{
    const QString quoted = literal(lock, QLatin1Char('\''));
    switch (m_server) {
    case Server::MySql:
        return QStringLiteral("SELECT GET_LOCK(%1, 0)").arg(quoted);
    case Server::PostgreSql:
        return QStringLiteral("SELECT CASE WHEN pg_try_advisory_lock(%1) THEN 1 ELSE 0 END").arg(advisoryKey(lock));
    case Server::SqlServer:
        // sp_getapplock answers -1 when the lock is held elsewhere, 0 or 1
        // when it was granted, less than -1 on a failure.
        return QStringLiteral("SET NOCOUNT ON; DECLARE @Result int; "
                              "EXEC @Result = sp_getapplock @Resource = N%1, @LockMode = 'Exclusive', "
                              "@LockOwner = 'Session', @LockTimeout = 0; "
                              "SELECT CASE WHEN @Result >= 0 THEN 1 WHEN @Result = -1 THEN 0 END")
            .arg(quoted);
    }
    return {};
}

QString SqlDialect::releaseNamedLock(const QString& lock) const
{
    const QString quoted = literal(lock, QLatin1Char('\''));
    switch (m_server) {
    case Server::MySql:
        return QStringLiteral("SELECT RELEASE_LOCK(%1)").arg(quoted);
    case Server::PostgreSql:
        return QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(advisoryKey(lock));
    case Server::SqlServer:
        return QStringLiteral("EXEC sp_releaseapplock @Resource = N%1, @LockOwner = 'Session'").arg(quoted);
    }
    return {};
}

// Answers 1 when any session holds the lock, and 0 otherwise. On SQL Server, APPLOCK_TEST answers
// 1 when the lock could be granted, so that case maps to 0.
QString SqlDialect::namedLockHeld(const QString& lock) const
{
    const QString quoted = literal(lock, QLatin1Char('\''));
    switch (m_server) {
    case Server::MySql:
        return QStringLiteral("SELECT CASE WHEN IS_USED_LOCK(%1) IS NULL THEN 0 ELSE 1 END").arg(quoted);
    case Server::PostgreSql: {
        // An advisory lock on a bigint shows its high half as classid, its
        // low half as objid and 1 as objsubid.
        const quint64 key = quint64(advisoryKey(lock));
        return QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND granted "
                              "AND database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                              "AND classid = '%1'::oid AND objid = '%2'::oid AND objsubid = 1) THEN 1 ELSE 0 END")
            .arg(key >> 32)
            .arg(key & 0xffffffffu);
    }
    case Server::SqlServer:
        return QStringLiteral("SELECT CASE WHEN APPLOCK_TEST('public', N%1, 'Exclusive', 'Session') = 1 THEN 0 ELSE 1 END")
            .arg(quoted);
    }
    return {};
}

// Gives the view of sessions, an expression that names each one, and a condition that matches this
// connection's own session. On PostgreSQL and SQL Server the name joins the session number with
// its start time, so a later session with the same number gets a different name.
SqlDialect::SessionList SqlDialect::sessionList() const
{
    switch (m_server) {
    case Server::MySql:
        return {QStringLiteral("information_schema.PROCESSLIST"), QStringLiteral("CAST(ID AS CHAR)"),
                QStringLiteral("ID = CONNECTION_ID()")};
    case Server::PostgreSql:
        return {QStringLiteral("pg_stat_activity"),
                QStringLiteral("CAST(pid AS varchar) || ':' || CAST(backend_start AS varchar)"),
                QStringLiteral("pid = pg_backend_pid()")};
    case Server::SqlServer:
        return {QStringLiteral("sys.dm_exec_sessions"),
                QStringLiteral("CAST(session_id AS varchar(10)) + ':' + CONVERT(varchar(30), login_time, 126)"),
                QStringLiteral("session_id = @@SPID")};
    }
    return {};
}

// MySQL needs KILL CONNECTION to end the whole session; the other servers take the number after
// KILL.
QString SqlDialect::endSession(qint64 number) const
{
    return (m_server == Server::MySql ? QStringLiteral("KILL CONNECTION %1") : QStringLiteral("KILL %1")).arg(number);
}

// Only MySQL prepares apart, and only when values are bound or the statement answers rows. The
// pattern skips leading spaces and opening parentheses, so "(SELECT 1)" matches.
bool SqlDialect::preparesApart(QStringView sql, bool carriesValues) const
{
    if (m_server != Server::MySql)
        return false;
    static const QRegularExpression answersRows(QStringLiteral("^[\\s(]*(SELECT|WITH|ANALYZE)\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    return carriesValues || answersRows.match(sql).hasMatch();
}
