/*
 * Builds the suite's ODBC connection strings from their parts and rewrites them for the Linux
 * drivers. The build and forProduct overloads join driverPart, value-quoted pieces and the option;
 * a DBType code is first mapped through SqlDialect::forType. The rewriting side splits a string
 * into key and value pieces, keeping braced values whole, changes the pieces by driver, and joins
 * them again with semicolons. portOf, splitLogin and serverOf read from the same pieces. Keys
 * match without regard to case or surrounding spaces.
 */
#include "shared/ConnectionString.h"

#include <QList>
#include <QPair>

#include <algorithm>
#include <optional>

namespace ConnectionString {

QString driverPart(SqlDialect::Server server)
{
    switch (server) {
    case SqlDialect::Server::MySql: return QStringLiteral("DRIVER={MySQL ODBC 5.1 Driver};");
    case SqlDialect::Server::SqlServer: return QStringLiteral("PROVIDER=SQLNCLI.1;");
    case SqlDialect::Server::PostgreSql: return QStringLiteral("DRIVER={PostgreSQL ANSI};");
    }
    // Reached only for a value outside the three servers; build then starts straight with SERVER=
    // and no driver piece.
    return {};
}

QString productDatabase(SqlDialect::Server server)
{
    return server == SqlDialect::Server::PostgreSql ? QStringLiteral("orvane") : QStringLiteral("ORVANE");
}

QString value(const QString& text)
{
    // Example: "a;b" becomes "{a;b}", "x}y" becomes "{x}}y}", "plain" stays as it is. Only "}" is
    // doubled, since splitPieces ends a braced value at a single "}".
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
    // The driver part carries its own semicolon, so SERVER follows it directly; every value goes
    // through value().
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
    // An unknown code yields an empty string, not a string without a driver.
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
    // A semicolon is added only where the string lacks one at its end. The driver is recognised by
    // its prefix, so a string that does not start with the driver piece comes back unchanged.
    const QString end = connectionString.endsWith(QLatin1Char(';')) ? QString() : QStringLiteral(";");
    if (connectionString.startsWith(driverPart(SqlDialect::Server::MySql), Qt::CaseInsensitive))
        return connectionString + end
            + QStringLiteral("CONN_TIMEOUT=%1;READ_TIMEOUT=%2;WRITE_TIMEOUT=%2").arg(connectSeconds).arg(readWriteSeconds);
    // Example: 10 and 30 seconds give "pqopt={connect_timeout=10 tcp_user_timeout=30000}", since
    // tcp_user_timeout is in milliseconds; on MariaDB the same 30 goes into both READ_TIMEOUT and
    // WRITE_TIMEOUT.
    if (connectionString.startsWith(driverPart(SqlDialect::Server::PostgreSql), Qt::CaseInsensitive))
        return connectionString + end
            + QStringLiteral("pqopt={connect_timeout=%1 tcp_user_timeout=%2}").arg(connectSeconds).arg(readWriteSeconds * 1000);
    // SQL Server strings get no time-outs here.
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
        // With no "=" before the next ";", the text up to that ";" becomes a key with a null
        // value, which joinPieces writes back without "="; empty pieces such as those between ";;"
        // are dropped.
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
        // A braced value is scanned to its closing brace, so a ";" inside it does not end the
        // piece. Example: "PWD={a;b}}c};UID=u" gives PWD with "{a;b}}c}" and UID with "u". An
        // unclosed brace makes the rest of the string the value.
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
        // Text after the closing brace up to the next ";" stays part of the value, braces
        // included.
        const qsizetype end = text.indexOf(QLatin1Char(';'), j);
        const qsizetype stop = end < 0 ? text.size() : end;
        pieces.append({key, text.mid(eq + 1, stop - eq - 1)});
        // Steps past the semicolon; at the end of the text stop + 1 exceeds the size and the loop
        // ends.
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
    // Only the key is trimmed here; values keep their spaces unless a caller trims them.
    return piece.first.trimmed().compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

// The SQL Server provider has no ODBC driver on Linux; FreeTDS speaks to the
// same servers. A "host,port" server is split, a bare host gets the default port.
QString toFreeTds(QList<Piece> pieces)
{
    // DRIVER={FreeTDS} leads the result wherever PROVIDER stood, and PROVIDER and OPTION are left
    // out.
    QList<Piece> out{{QStringLiteral("DRIVER"), QStringLiteral("{FreeTDS}")}};
    for (const Piece& p : pieces) {
        if (isKey(p, "PROVIDER") || isKey(p, "OPTION"))
            continue;
        if (isKey(p, "SERVER")) {
            QString server = p.second;
            QString port = QStringLiteral("1433");
            // Example: "SERVER=db,1500" becomes "SERVER=db;PORT=1500;TDS_Version=7.2", and
            // "SERVER=db" becomes "SERVER=db;PORT=1433;TDS_Version=7.2". A braced server is never
            // split at its comma.
            const qsizetype comma = server.lastIndexOf(QLatin1Char(','));
            if (comma >= 0 && !server.startsWith(QLatin1Char('{'))) {
                port = server.mid(comma + 1).trimmed();
                server = server.left(comma);
            }
            out.append({QStringLiteral("SERVER"), server});
            // A server holding a backslash gets no PORT piece, even when a port was split off
            // after its comma.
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
QList<Piece> toMariaDb(QList<Piece> pieces)
{
    constexpr qulonglong TraceLog = 4;
    constexpr qulonglong NamedPipe = 8192;
    for (Piece& p : pieces) {
        if (!isKey(p, "OPTION"))
            continue;
        bool ok = false;
        // Example: the standard option 165932 has bit 4 set and bit 8192 clear, so it becomes
        // 165928. The wizard's "043299" reads as 43299, with bit 8192 set, and becomes 35107,
        // losing its leading zero. An OPTION that is not a number stays as written.
        const qulonglong option = p.second.trimmed().toULongLong(&ok);
        if (ok)
            p.second = QString::number(option & ~(TraceLog | NamedPipe));
    }
    return pieces;
}

bool isValue(const Piece& piece, const char* key, const char* value)
{
    return isKey(piece, key) && piece.second.trimmed().compare(QLatin1String(value), Qt::CaseInsensitive) == 0;
}

// The port an environment variable names: a whole number from 1 to 65535;
// nothing for any other text.
std::optional<int> environmentPort(const char* name)
{
    bool number = false;
    // An unset variable reads as empty text, which is no number, so it gives nothing.
    const int port = qEnvironmentVariable(name).toInt(&number);
    return number && port >= 1 && port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

// The port the driver of the string connects to where it names none:
// psqlODBC takes PGPORT from the environment, else 5432. MariaDB's driver,
// given an OPTION (every string of the suite has one), connects to 3306
// whatever MYSQL_TCP_PORT says; FreeTDS to 1433.
std::optional<int> defaultPort(const QList<Piece>& pieces)
{
    for (const Piece& p : pieces) {
        // The first driver piece found decides. Its value is trimmed and compared without regard
        // to case.
        if (isValue(p, "DRIVER", "{PostgreSQL ANSI}"))
            return environmentPort("PGPORT").value_or(5432);
        if (isValue(p, "DRIVER", "{MySQL ODBC 5.1 Driver}"))
            return 3306;
        if (isValue(p, "DRIVER", "{FreeTDS}"))
            return 1433;
    }
    return std::nullopt;
}

std::optional<int> portOf(const QList<Piece>& pieces)
{
    for (const Piece& p : pieces) {
        if (!isKey(p, "PORT"))
            continue;
        bool number = false;
        // The first PORT piece decides; one that is not a number gives nothing rather than the
        // driver's default, and a number is not checked against the port range.
        const int port = p.second.trimmed().toInt(&number);
        return number ? std::optional<int>(port) : std::nullopt;
    }
    return defaultPort(pieces);
}

// The pieces with a PORT after SERVER, where they name none, so that the
// driver connects to that port and no other.
QList<Piece> withPort(QList<Piece> pieces)
{
    // A string that already names a PORT, even one that is not a number, is left as it is.
    if (std::any_of(pieces.cbegin(), pieces.cend(), [](const Piece& p) { return isKey(p, "PORT"); }))
        return pieces;
    const std::optional<int> port = defaultPort(pieces);
    if (!port)
        return pieces;
    const auto server = std::find_if(pieces.cbegin(), pieces.cend(), [](const Piece& p) { return isKey(p, "SERVER"); });
    // The port goes right after the first SERVER piece, or at the end when there is none. Example:
    // "DRIVER={PostgreSQL ANSI};SERVER=h;DATABASE=orvane", with PGPORT unset, becomes
    // "DRIVER={PostgreSQL ANSI};SERVER=h;PORT=5432;DATABASE=orvane".
    pieces.insert(server == pieces.cend() ? pieces.size() : server - pieces.cbegin() + 1,
                  {QStringLiteral("PORT"), QString::number(*port)});
    return pieces;
}

} // namespace

QString odbcConnectionString(const QString& connectionString)
{
    const QList<Piece> pieces = splitPieces(connectionString);
    // The first piece naming a known provider or driver picks the rewrite. The FreeTDS rewrite
    // adds its own PORT, and on MariaDB the option is cleared before the port is added.
    for (const Piece& p : pieces) {
        if (isValue(p, "PROVIDER", "SQLNCLI.1"))
            return toFreeTds(pieces);
        if (isValue(p, "DRIVER", "{MySQL ODBC 5.1 Driver}"))
            return joinPieces(withPort(toMariaDb(pieces)));
        if (isValue(p, "DRIVER", "{PostgreSQL ANSI}"))
            return joinPieces(withPort(pieces));
    }
    // Unrecognised strings come back exactly as given, not split and joined again, so their empty
    // pieces stay.
    return connectionString;
}

std::optional<int> portOf(const QString& connectionString)
{
    return portOf(splitPieces(connectionString));
}

OdbcLogin splitLogin(const QString& connectionString)
{
    OdbcLogin login;
    QList<Piece> rest;
    // Every UID and PWD piece is taken out, and the last of each wins. The rest is joined again,
    // which drops empty pieces.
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
        // Only an outer pair of braces is removed and "}}" turned back into "}". Example: "{a}}b}"
        // gives "a}b". The value is trimmed first.
        if (server.startsWith(QLatin1Char('{')) && server.endsWith(QLatin1Char('}')))
            return server.mid(1, server.size() - 2).replace(QLatin1String("}}"), QLatin1String("}"));
        return server;
    }
    return {};
}
