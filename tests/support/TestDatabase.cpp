/*
 * Supplies the test servers' settings. envValue takes the environment first and then
 * scripts/testdb.env. The fixture's quoted name and value lines are parsed from the .reg file.
 * DBType "3" selects PostgreSQL and any other value selects MariaDB. serverUp probes the
 * configured port on loopback with a plain TCP connect.
 */
#include "support/TestDatabase.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TestDatabase {

namespace {

QStringList linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // A missing file gives an empty list. A trailing newline leaves one final empty line.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

} // namespace

QString envValue(const QString& name)
{
    const QByteArray variable = name.toLocal8Bit();
    // A variable that is set wins even when its value is empty.
    if (qEnvironmentVariableIsSet(variable.constData()))
        return qEnvironmentVariable(variable.constData());
    for (const QString& line : linesOf(QStringLiteral(ORVANE_SOURCE_DIR "/scripts/testdb.env"))) {
        const QString trimmed = line.trimmed();
        // Including "=" in the prefix keeps NAME from matching a line for NAME_X. The first
        // matching line wins, and its value is returned unquoted and as written.
        if (trimmed.startsWith(name + QLatin1Char('=')))
            return trimmed.mid(name.size() + 1);
    }
    return {};
}

QList<QPair<QString, QString>> fixtureValues()
{
    // Matches only lines of the form "name"="value" with backslash escapes. Section headers and
    // non-string values are skipped.
    static const QRegularExpression valueLine(QStringLiteral("^\"((?:[^\"\\\\]|\\\\.)*)\"=\"((?:[^\"\\\\]|\\\\.)*)\"\\s*$"));
    const auto unescape = [](QString text) {
        return text.replace(QLatin1String("\\\""), QLatin1String("\"")).replace(QLatin1String("\\\\"), QLatin1String("\\"));
    };
    QList<QPair<QString, QString>> values;
    for (const QString& line : linesOf(QStringLiteral(ORVANE_FIXTURES "/test-registry.reg"))) {
        const QRegularExpressionMatch m = valueLine.match(line.trimmed());
        if (m.hasMatch())
            values.append({unescape(m.captured(1)), unescape(m.captured(2))});
    }
    return values;
}

QString fixtureValue(const QString& name)
{
    for (const auto& [key, value] : fixtureValues()) {
        // The name is compared case-insensitively, and the first match wins. An absent name gives
        // an empty string.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void useFixtureRegistry(TempRegistry& reg, const QString& dbType)
{
    QFile fixture(QStringLiteral(ORVANE_FIXTURES "/test-registry.reg"));
    // If the fixture cannot be opened, the hive is left alone, but DBType is still set.
    if (fixture.open(QIODevice::ReadOnly))
        reg.writeHive(Registry::Hive::LocalMachine, fixture.readAll());
    reg.setProductValue(QStringLiteral("DBType"), dbType);
}

QString serverName(const QString& dbType)
{
    return dbType == QLatin1String("3") ? QStringLiteral("PostgreSQL") : QStringLiteral("MariaDB");
}

int port(const QString& dbType)
{
    // A missing or non-numeric setting converts to 0, which serverUp treats as down.
    return envValue(dbType == QLatin1String("3") ? QStringLiteral("ORVANE_TEST_POSTGRES_PORT")
                                                 : QStringLiteral("ORVANE_TEST_MARIADB_PORT"))
        .toInt();
}

QString adminUser(const QString& dbType)
{
    return dbType == QLatin1String("3") ? QStringLiteral("postgres") : QStringLiteral("root");
}

QString adminPassword(const QString& dbType)
{
    return envValue(dbType == QLatin1String("3") ? QStringLiteral("ORVANE_TEST_POSTGRES_PASS")
                                                 : QStringLiteral("ORVANE_TEST_MARIADB_ROOT_PASS"));
}

bool serversRequired()
{
    return qEnvironmentVariableIntValue("ORVANE_REQUIRE_TEST_SERVERS") != 0;
}

bool serverUp(const QString& dbType, QString* why)
{
    const int p = port(dbType);
    bool up = false;
    if (p > 0) {
        // The connect blocks until loopback accepts or refuses. The socket is closed either way,
        // and a failed socket() counts as down.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(p));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        up = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    // why is filled only when the server is down and a pointer was passed.
    if (!up && why)
        *why = QStringLiteral("%1 test server is not running on 127.0.0.1:%2 (start it with scripts/testdb.sh start)")
                   .arg(serverName(dbType))
                   .arg(p);
    return up;
}

} // namespace TestDatabase
