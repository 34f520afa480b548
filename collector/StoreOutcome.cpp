#include "collector/StoreOutcome.h"

#include "collector/WallClock.h"

#include "platform/Clock.h"
#include "shared/Database.h"
#include "shared/Recordset.h"

#include <QHash>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace Collector::StoreOutcome {

namespace {

QString rowKey(const QString& data, qint64 second)
{
    return QString::number(second) + QLatin1Char(' ') + data;
}

// The servers keep a capture time as the wall clock showed it, without its
// zone: the same wall-clock second stands for two instants in the hour the
// clock repeats in autumn. Seconds of the wall clock, counted as if it never
// changed, compare and order capture times as the servers do. A wall-clock
// time is its date and time, read from the server or made by storedTime.
qint64 wallSecond(const QDateTime& wallClock)
{
    return QDateTime(wallClock.date(), wallClock.time(), Qt::UTC).toSecsSinceEpoch();
}

QDateTime fromWallSecond(qint64 second)
{
    const QDateTime wall = QDateTime::fromSecsSinceEpoch(second, Qt::UTC);
    return QDateTime(wall.date(), wall.time(), Qt::LocalTime);
}

} // namespace

// A NUL only ever ends a record (the framer cuts records there) and cannot
// be stored in a PostgreSQL text, so it is left out on every server alike.
QString storedData(const QString& data)
{
    QString text = data;
    text.remove(QChar(u'\0'));
    return text;
}

// The wall clock in whole seconds (the servers' datetime columns would
// otherwise round a fraction up to a later second), by the zone as last read.
QDateTime storedTime(const QDateTime& captured)
{
    return WallClock::at(captured.isValid() ? captured : Clock::nowUtc());
}

QString newToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool writeToken(const QString& connection, const QString& token, QString* error)
{
    Recordset rs(connection);
    const QString sql = QStringLiteral("INSERT INTO tblrawstores (%1) VALUES (?)");
    if (rs.execute(sql.arg(Database::columnName(connection, "Token")), {token}))
        return true;
    *error = rs.lastError();
    return false;
}

namespace {

// "?, ?, ?" for the tokens.
QString placeholders(const QStringList& tokens)
{
    return QStringList(tokens.size(), QStringLiteral("?")).join(QStringLiteral(", "));
}

QVariantList values(const QStringList& tokens)
{
    QVariantList binds;
    for (const QString& token : tokens)
        binds << token;
    return binds;
}

} // namespace

std::optional<bool> anyTokenStored(const QString& connection, const QStringList& tokens, QString* error)
{
    if (tokens.isEmpty())
        return false;
    Recordset rs(connection);
    if (!rs.openRow(QStringLiteral("SELECT COUNT(*) AS n FROM tblrawstores WHERE %1 IN (%2)")
                        .arg(Database::columnName(connection, "Token"), placeholders(tokens)),
                    values(tokens))) {
        if (error)
            *error = rs.lastError();
        return std::nullopt;
    }
    return rs.value("n").toLongLong() > 0;
}

bool forgetTokens(const QString& connection, const QStringList& tokens, QString* error)
{
    if (tokens.isEmpty())
        return true;
    Recordset rs(connection);
    if (rs.execute(QStringLiteral("DELETE FROM tblrawstores WHERE %1 IN (%2)")
                       .arg(Database::columnName(connection, "Token"), placeholders(tokens)),
                   values(tokens)))
        return true;
    *error = rs.lastError();
    return false;
}

std::optional<QList<bool>> storedRows(const QString& connection, const QList<CapturedRecord>& rows, qint64 afterId)
{
    QList<bool> stored(rows.size(), false);
    if (rows.isEmpty())
        return stored;
    qint64 first = std::numeric_limits<qint64>::max();
    qint64 last = std::numeric_limits<qint64>::min();
    for (const CapturedRecord& row : rows) {
        const qint64 second = wallSecond(storedTime(row.captured));
        first = std::min(first, second);
        last = std::max(last, second);
    }
    const auto name = [&](const char* column) { return Database::columnName(connection, QString::fromLatin1(column)); };
    Recordset rs(connection);
    if (!rs.open(QStringLiteral("SELECT %1, %2, %3 FROM tblrawdata WHERE %4 > ? AND %3 >= ? AND %3 <= ?")
                     .arg(name("Data"), name("SiteID"), name("Captured"), name("ID")),
                 {afterId, fromWallSecond(first), fromWallSecond(last)}))
        return std::nullopt;

    // The sites of the stored rows of each data and second. The rows are
    // compared here, character for character: the servers' own comparison
    // may ignore case or trailing blanks.
    QHash<QString, QStringList> found;
    for (; !rs.eof(); rs.moveNext())
        found[rowKey(rs.field("Data"), wallSecond(rs.value("Captured").toDateTime()))] << rs.field("SiteID");

    // Rows with a site first; a row stored without one took the server's
    // default site and matches a stored row of any site.
    for (const bool withSite : {true, false}) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const CapturedRecord& row = rows[i];
            if (row.siteId.isEmpty() == withSite)
                continue;
            const auto sites = found.find(rowKey(storedData(row.data), wallSecond(storedTime(row.captured))));
            if (sites == found.end() || sites->isEmpty())
                continue;
            const qsizetype at = withSite ? sites->indexOf(row.siteId) : 0;
            if (at < 0)
                continue;
            sites->removeAt(at);
            stored[i] = true;
        }
    }
    return stored;
}

} // namespace Collector::StoreOutcome
