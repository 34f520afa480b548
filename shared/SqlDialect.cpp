#include "shared/SqlDialect.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Names that cannot stand bare on PostgreSQL: its reserved words. The
// PostgreSQL creation script quotes exactly the names this helper quotes.
const QSet<QString>& reservedOnPostgreSql()
{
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

QString SqlDialect::valueQuote() const
{
    return m_server == Server::MySql ? QStringLiteral("\"") : QStringLiteral("'");
}

QString SqlDialect::literal(const QString& text) const
{
    return literal(text, valueQuote().at(0));
}

QString SqlDialect::literal(const QString& text, QChar quote) const
{
    QString inner = text;
    if (m_server == Server::MySql)
        inner.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return enclose(inner, quote, quote);
}

QString SqlDialect::selectFirst(int rows, const QString& rest) const
{
    if (m_server == Server::SqlServer)
        return QStringLiteral("SELECT TOP %1 %2").arg(rows).arg(rest);
    return QStringLiteral("SELECT %1 LIMIT %2").arg(rest).arg(rows);
}

QString SqlDialect::selectForUpdate(const QString& columns, const QString& table, const QString& rest) const
{
    if (m_server == Server::SqlServer)
        return QStringLiteral("SELECT %1 FROM %2 WITH (UPDLOCK, HOLDLOCK) %3").arg(columns, name(table), rest);
    return QStringLiteral("SELECT %1 FROM %2 %3 FOR UPDATE").arg(columns, name(table), rest);
}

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

QString SqlDialect::endSession(qint64 number) const
{
    return (m_server == Server::MySql ? QStringLiteral("KILL CONNECTION %1") : QStringLiteral("KILL %1")).arg(number);
}
