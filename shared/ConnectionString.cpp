#include "shared/ConnectionString.h"

#include <QList>
#include <QPair>

namespace ConnectionString {

QString driverPart(SqlDialect::Server server)
{
    switch (server) {
    case SqlDialect::Server::MySql: return QStringLiteral("DRIVER={MySQL ODBC 5.1 Driver};");
    case SqlDialect::Server::SqlServer: return QStringLiteral("PROVIDER=SQLNCLI.1;");
    case SqlDialect::Server::PostgreSql: return QStringLiteral("DRIVER={PostgreSQL ANSI};");
    }
    return {};
}

QString productDatabase(SqlDialect::Server server)
{
    return server == SqlDialect::Server::PostgreSql ? QStringLiteral("orvane") : QStringLiteral("ORVANE");
}

QString value(const QString& text)
{
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('{'))
        && !text.contains(QLatin1Char('}')))
        return text;
    QString braced = text;
    braced.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + braced + QLatin1Char('}');
}

QString build(SqlDialect::Server dbServer, const QString& server, const QString& database,
              const QString& user, const QString& password, const QString& option)
{
    return driverPart(dbServer) + QLatin1String("SERVER=") + value(server) + QLatin1String(";DATABASE=")
        + value(database) + QLatin1String(";UID=") + value(user) + QLatin1String(";PWD=")
        + value(password) + QLatin1String(";OPTION=") + value(option);
}

QString forProduct(SqlDialect::Server dbServer, const QString& server, const QString& user,
                   const QString& password)
{
    return build(dbServer, server, productDatabase(dbServer), user, password, StandardOption);
}

QString build(const QString& dbType, const QString& server, const QString& database,
              const QString& user, const QString& password, const QString& option)
{
    const std::optional<SqlDialect> dialect = SqlDialect::forType(dbType);
    return dialect ? build(dialect->server(), server, database, user, password, option) : QString();
}

QString forProduct(const QString& dbType, const QString& server, const QString& user,
                   const QString& password)
{
    const std::optional<SqlDialect> dialect = SqlDialect::forType(dbType);
    return dialect ? forProduct(dialect->server(), server, user, password) : QString();
}

QString withTimeouts(const QString& connectionString, int connectSeconds, int readWriteSeconds)
{
    const QString end = connectionString.endsWith(QLatin1Char(';')) ? QString() : QStringLiteral(";");
    if (connectionString.startsWith(driverPart(SqlDialect::Server::MySql), Qt::CaseInsensitive))
        return connectionString + end
            + QStringLiteral("CONN_TIMEOUT=%1;READ_TIMEOUT=%2;WRITE_TIMEOUT=%2").arg(connectSeconds).arg(readWriteSeconds);
    if (connectionString.startsWith(driverPart(SqlDialect::Server::PostgreSql), Qt::CaseInsensitive))
        return connectionString + end
            + QStringLiteral("pqopt={connect_timeout=%1 tcp_user_timeout=%2}").arg(connectSeconds).arg(readWriteSeconds * 1000);
    return connectionString;
}

} // namespace ConnectionString

namespace {

using Piece = QPair<QString, QString>; // key, value as written (braces kept)

// Splits "KEY=value;KEY={va;lue}" into its pieces; a braced value runs to
// its closing brace, where "}}" stands for one "}".
QList<Piece> splitPieces(const QString& text)
{
    QList<Piece> pieces;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // a piece without a value
            const qsizetype end = semi < 0 ? text.size() : semi;
            if (end > i)
                pieces.append({text.mid(i, end - i), QString()});
            i = end + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i);
        qsizetype j = eq + 1;
        if (j < text.size() && text.at(j) == QLatin1Char('{')) {
            ++j;
            while (j < text.size()) {
                if (text.at(j) == QLatin1Char('}')) {
                    if (j + 1 < text.size() && text.at(j + 1) == QLatin1Char('}')) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
        }
        const qsizetype end = text.indexOf(QLatin1Char(';'), j);
        const qsizetype stop = end < 0 ? text.size() : end;
        pieces.append({key, text.mid(eq + 1, stop - eq - 1)});
        i = stop + 1;
    }
    return pieces;
}

QString joinPieces(const QList<Piece>& pieces)
{
    QStringList parts;
    for (const Piece& p : pieces)
        parts.append(p.second.isNull() ? p.first : p.first + QLatin1Char('=') + p.second);
    return parts.join(QLatin1Char(';'));
}

bool isKey(const Piece& piece, const char* key)
{
    return piece.first.trimmed().compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

// The SQL Server provider has no ODBC driver on Linux; FreeTDS speaks to the
// same servers. A "host,port" server is split, a bare host gets the default port.
QString toFreeTds(QList<Piece> pieces)
{
    QList<Piece> out{{QStringLiteral("DRIVER"), QStringLiteral("{FreeTDS}")}};
    for (const Piece& p : pieces) {
        if (isKey(p, "PROVIDER") || isKey(p, "OPTION"))
            continue;
        if (isKey(p, "SERVER")) {
            QString server = p.second;
            QString port = QStringLiteral("1433");
            const qsizetype comma = server.lastIndexOf(QLatin1Char(','));
            if (comma >= 0 && !server.startsWith(QLatin1Char('{'))) {
                port = server.mid(comma + 1).trimmed();
                server = server.left(comma);
            }
            out.append({QStringLiteral("SERVER"), server});
            if (!server.contains(QLatin1Char('\\')))
                out.append({QStringLiteral("PORT"), port});
            out.append({QStringLiteral("TDS_Version"), QStringLiteral("7.2")});
            continue;
        }
        out.append(p);
    }
    return joinPieces(out);
}

// The MariaDB driver reads two of the option bits differently from the
// Windows driver: 4 writes a trace of every statement to a file in the home
// folder (secrets included) and 8192 asks for a Windows named pipe, which
// fails on Linux. Both are cleared; the other bits mean the same.
QString toMariaDb(QList<Piece> pieces)
{
    constexpr qulonglong TraceLog = 4;
    constexpr qulonglong NamedPipe = 8192;
    for (Piece& p : pieces) {
        if (!isKey(p, "OPTION"))
            continue;
        bool ok = false;
        const qulonglong option = p.second.trimmed().toULongLong(&ok);
        if (ok)
            p.second = QString::number(option & ~(TraceLog | NamedPipe));
    }
    return joinPieces(pieces);
}

} // namespace

QString odbcConnectionString(const QString& connectionString)
{
    const QList<Piece> pieces = splitPieces(connectionString);
    for (const Piece& p : pieces) {
        if (isKey(p, "PROVIDER") && p.second.trimmed().compare(QLatin1String("SQLNCLI.1"), Qt::CaseInsensitive) == 0)
            return toFreeTds(pieces);
        if (isKey(p, "DRIVER") && p.second.trimmed().compare(QLatin1String("{MySQL ODBC 5.1 Driver}"), Qt::CaseInsensitive) == 0)
            return toMariaDb(pieces);
    }
    return connectionString;
}

OdbcLogin splitLogin(const QString& connectionString)
{
    OdbcLogin login;
    QList<Piece> rest;
    for (const Piece& p : splitPieces(connectionString)) {
        if (isKey(p, "UID"))
            login.user = p.second;
        else if (isKey(p, "PWD"))
            login.password = p.second;
        else
            rest.append(p);
    }
    login.connection = joinPieces(rest);
    return login;
}

QString serverOf(const QString& connectionString)
{
    for (const Piece& p : splitPieces(connectionString)) {
        if (!isKey(p, "SERVER"))
            continue;
        const QString server = p.second.trimmed();
        if (server.startsWith(QLatin1Char('{')) && server.endsWith(QLatin1Char('}')))
            return server.mid(1, server.size() - 2).replace(QLatin1String("}}"), QLatin1String("}"));
        return server;
    }
    return {};
}
